#include "core/deflate_segment.h"

#include <zlib.h>

#include "core/bridge_error.h"

namespace {

constexpr std::size_t windowSize = 32768;
constexpr int compressionLevel = 6;

} // namespace

DeflateSegment DeflateSegment::compress(std::string_view text, std::string_view history)
{
    DeflateSegment segment;
    segment.length = text.size();
    segment.crc = crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), text.size());

    z_stream stream{};
    if (deflateInit2(&stream, compressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw BridgeError(QStringLiteral("Could not start the compressor"));
    if (history.size() > windowSize)
        history = history.substr(history.size() - windowSize);
    if (!history.empty())
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(history.data()), uInt(history.size()));

    // A sync flush ends the blocks on a byte boundary and leaves the stream
    // open; the bound covers the flush marker.
    segment.deflated.resize(deflateBound(&stream, uLong(text.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(segment.deflated.data());
    stream.avail_out = uInt(segment.deflated.size());
    const int result = deflate(&stream, Z_SYNC_FLUSH);
    const bool complete = result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
    segment.deflated.resize(segment.deflated.size() - stream.avail_out);
    deflateEnd(&stream);
    if (!complete)
        throw BridgeError(QStringLiteral("Compression failed"));
    // Staged segments are what a full sync holds; keep only what they need.
    segment.deflated.shrink_to_fit();
    return segment;
}
