#pragma once

#include <string_view>

#include <QByteArray>
#include <QList>

#include "core/payload/deflate_segment.h"

struct z_stream_s;

// Writes one gzip member (RFC 1952, deflate level 6) from text handed in
// piece by piece, some of it compressed earlier as DeflateSegments.
class GzipMemberWriter
{
public:
    GzipMemberWriter();
    ~GzipMemberWriter();
    GzipMemberWriter(const GzipMemberWriter&) = delete;
    GzipMemberWriter& operator=(const GzipMemberWriter&) = delete;

    void write(std::string_view text);
    // Lays a segment's blocks into the stream; a segment refers back to
    // nothing before it. The segment's bytes are shared, not copied.
    void appendSegment(const DeflateSegment& segment);
    // Ends the member (final block, CRC-32 and length) and hands it over as
    // the pieces that, laid one after another, make it: a payload of many
    // megabytes is never held twice to be joined.
    QList<QByteArray> finishPieces();
    // The same, joined (small members).
    QByteArray finish();

private:
    void _deflate(std::string_view text, int flush);
    void _closePiece();

    z_stream_s* _stream;
    QList<QByteArray> _pieces; // finished, in stream order
    QByteArray _out;           // our own output since the last segment
    unsigned long _crc;
    unsigned long long _length = 0;
    bool _written = false; // text went into the current deflate run
    bool _finished = false;
};
