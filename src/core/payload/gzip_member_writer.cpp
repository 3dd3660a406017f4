#include "core/payload/gzip_member_writer.h"

#include <utility>

#include <zlib.h>

#include "core/base/bridge_error.h"

namespace {

constexpr int compressionLevel = 6;
constexpr qsizetype outputStep = 256 * 1024;

void appendLittleEndian32(QByteArray& out, unsigned long value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

GzipMemberWriter::GzipMemberWriter() : _stream(new z_stream{}), _crc(crc32_z(0, nullptr, 0))
{
    if (deflateInit2(_stream, compressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        delete _stream;
        throw BridgeError(QStringLiteral("Could not start the compressor"));
    }
    // Magic, deflate, no flags, no time stamp, no extra flags, OS unknown.
    static const char header[10] = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, '\xff'};
    _out.append(header, sizeof header);
}

GzipMemberWriter::~GzipMemberWriter()
{
    deflateEnd(_stream);
    delete _stream;
}

void GzipMemberWriter::_deflate(std::string_view text, int flush)
{
    _stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    _stream->avail_in = uInt(text.size());
    for (;;) {
        if (_out.capacity() - _out.size() < outputStep)
            _out.reserve(_out.size() + std::max(outputStep, _out.size() / 2));
        const qsizetype before = _out.size();
        const qsizetype room = _out.capacity() - before;
        _out.resize(_out.capacity());
        _stream->next_out = reinterpret_cast<Bytef*>(_out.data() + before);
        _stream->avail_out = uInt(room);
        const int result = deflate(_stream, flush);
        _out.resize(before + (room - qsizetype(_stream->avail_out)));
        if (result == Z_STREAM_END)
            return;
        if (result != Z_OK && result != Z_BUF_ERROR)
            throw BridgeError(QStringLiteral("Compression failed"));
        // Done when all input is taken and deflate did not fill the room it
        // had (a full output buffer may hide pending output).
        if (_stream->avail_in == 0 && _stream->avail_out != 0 && flush != Z_FINISH)
            return;
    }
}

void GzipMemberWriter::write(std::string_view text)
{
    if (text.empty())
        return;
    _crc = crc32_z(_crc, reinterpret_cast<const Bytef*>(text.data()), text.size());
    _length += text.size();
    _written = true;
    _deflate(text, Z_NO_FLUSH);
}

void GzipMemberWriter::appendSegment(const DeflateSegment& segment)
{
    // Close the current blocks on a byte boundary, lay the segment in, and
    // start afresh: our own history no longer precedes what comes next.
    if (_written)
        _deflate({}, Z_SYNC_FLUSH);
    _written = false;
    _closePiece();
    if (!segment.deflated.isEmpty())
        _pieces.append(segment.deflated);
    _crc = crc32_combine(_crc, segment.crc, z_off_t(segment.length));
    _length += segment.length;
    deflateReset(_stream);
}

void GzipMemberWriter::_closePiece()
{
    if (_out.isEmpty())
        return;
    // Without the room reserved for more output.
    _out.squeeze();
    _pieces.append(std::exchange(_out, QByteArray()));
}

QList<QByteArray> GzipMemberWriter::finishPieces()
{
    if (_finished)
        throw BridgeError(QStringLiteral("Compressed stream already finished"));
    _finished = true;
    _deflate({}, Z_FINISH);
    appendLittleEndian32(_out, _crc);
    appendLittleEndian32(_out, static_cast<unsigned long>(_length & 0xFFFFFFFFull));
    _closePiece();
    return std::exchange(_pieces, {});
}

QByteArray GzipMemberWriter::finish()
{
    const QList<QByteArray> pieces = finishPieces();
    QByteArray joined;
    qsizetype size = 0;
    for (const QByteArray& piece : pieces)
        size += piece.size();
    joined.reserve(size);
    for (const QByteArray& piece : pieces)
        joined.append(piece);
    return joined;
}
