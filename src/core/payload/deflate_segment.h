#pragma once

#include <string_view>

#include <QByteArray>

// A piece of text compressed on its own into raw deflate blocks that end on
// a byte boundary without the final-block mark, so that pieces compressed
// at different times can be laid one after another inside a single gzip
// member (GzipMemberWriter::appendSegment).
struct DeflateSegment
{
    QByteArray deflated;           // raw deflate blocks, not final
    unsigned long crc = 0;         // CRC-32 of the text
    unsigned long long length = 0; // byte count of the text

    // Compresses text at level 6, on its own: no back reference reaches
    // before the piece.
    static DeflateSegment compress(std::string_view text);
};
