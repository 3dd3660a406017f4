#pragma once

#include <string_view>

#include <QByteArray>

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

    // Room for about this many bytes of output, asked for once: growing a
    // payload of many megabytes step by step copies it again each time.
    void reserve(qsizetype bytes) { _out.reserve(bytes); }
    void write(std::string_view text);
    // Lays a segment's blocks into the stream; a segment refers back to
    // nothing before it.
    void appendSegment(const DeflateSegment& segment);
    // Ends the member (final block, CRC-32 and length) and hands it over.
    QByteArray finish();

private:
    void _deflate(std::string_view text, int flush);

    z_stream_s* _stream;
    QByteArray _out;
    unsigned long _crc;
    unsigned long long _length = 0;
    bool _written = false; // text went into the current deflate run
    bool _finished = false;
};
