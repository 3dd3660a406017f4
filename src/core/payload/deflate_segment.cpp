#include "core/payload/deflate_segment.h"

#include <memory>

#include <libdeflate.h>
#include <zlib.h>

#include "core/base/bridge_error.h"

namespace {

constexpr int compressionLevel = 6;

struct CompressorFree
{
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

libdeflate_compressor* threadCompressor()
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(compressionLevel));
    if (!compressor)
        throw BridgeError(QStringLiteral("Could not start the compressor"));
    return compressor.get();
}

// Where the last block of a complete raw deflate stream begins and where
// the stream ends, in bits from its start. zlib's inflate stops at every
// block boundary when asked (Z_BLOCK) and says how many bits of the bytes it
// took are still unused; decoding is several times faster than the
// compression it follows.
void locateLastBlock(const QByteArray& deflated, std::size_t& lastHeaderBit, std::size_t& endBit)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
        throw BridgeError(QStringLiteral("Could not start the compressor"));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    stream.avail_in = uInt(deflated.size());
    unsigned char scratch[1 << 16];
    lastHeaderBit = 0;
    bool ended = false;
    for (;;) {
        stream.next_out = scratch;
        stream.avail_out = sizeof scratch;
        const int result = inflate(&stream, Z_BLOCK);
        if (result == Z_STREAM_END)
            break;
        if ((result != Z_OK && result != Z_BUF_ERROR) || (result == Z_BUF_ERROR && stream.avail_in == 0)) {
            inflateEnd(&stream);
            throw BridgeError(QStringLiteral("Compression failed"));
        }
        // Right after an end-of-block code: the next block's header starts
        // here, or, after the last block, the stream ends here (the count of
        // unused bits is exact only at these stops).
        if (stream.data_type & 128) {
            const std::size_t bit = std::size_t(stream.total_in) * 8 - std::size_t(stream.data_type & 7);
            if (stream.data_type & 64) {
                endBit = bit;
                ended = true;
            } else {
                lastHeaderBit = bit;
            }
        }
    }
    if (!ended) {
        inflateEnd(&stream);
        throw BridgeError(QStringLiteral("Compression failed"));
    }
    inflateEnd(&stream);
}

} // namespace

DeflateSegment DeflateSegment::compress(std::string_view text)
{
    DeflateSegment segment;
    segment.length = text.size();
    segment.crc = crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), text.size());
    if (text.empty())
        return segment;

    libdeflate_compressor* compressor = threadCompressor();
    segment.deflated.resize(qsizetype(libdeflate_deflate_compress_bound(compressor, text.size()) + 6));
    const std::size_t written = libdeflate_deflate_compress(
        compressor, text.data(), text.size(), segment.deflated.data(), std::size_t(segment.deflated.size()));
    if (written == 0)
        throw BridgeError(QStringLiteral("Compression failed"));
    segment.deflated.resize(qsizetype(written));

    // libdeflate ends its stream with a final block. Unmark it and close the
    // piece as a sync flush does, with an empty stored block, so that the
    // next piece's blocks can follow on the next byte.
    std::size_t lastHeaderBit = 0, endBit = 0;
    locateLastBlock(segment.deflated, lastHeaderBit, endBit);
    segment.deflated.resize(qsizetype((endBit + 7) / 8));
    segment.deflated[qsizetype(lastHeaderBit / 8)] =
        char(static_cast<unsigned char>(segment.deflated[qsizetype(lastHeaderBit / 8)]) &
             ~(1u << (lastHeaderBit % 8)));
    if (endBit % 8 != 0) {
        char& last = segment.deflated.back();
        last = char(static_cast<unsigned char>(last) & ((1u << (endBit % 8)) - 1)); // zero padding
    }
    // The stored block's three header bits (all zero) fit in the padding of
    // the last byte, else take a byte of their own.
    if (std::size_t(segment.deflated.size()) * 8 - endBit < 3)
        segment.deflated.push_back('\0');
    segment.deflated.append("\x00\x00\xff\xff", 4);
    segment.deflated.squeeze();
    return segment;
}
