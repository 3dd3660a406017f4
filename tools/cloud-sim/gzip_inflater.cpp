#include "gzip_inflater.h"

#include <stdexcept>

GzipInflater::GzipInflater(std::uint64_t maxOutputBytes) : _maxOutputBytes(maxOutputBytes)
{
    if (inflateInit2(&_stream, 16 + MAX_WBITS) != Z_OK)
        throw std::runtime_error("zlib could not be initialised");
}

GzipInflater::~GzipInflater()
{
    inflateEnd(&_stream);
}

GzipInflater::Status GzipInflater::feed(const char* data, size_t size, const Output& output)
{
    char buffer[256 * 1024];
    _stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    _stream.avail_in = uInt(size);
    while (_status == Status::Ok && _stream.avail_in > 0) {
        if (_streamEnded) {
            // Concatenated gzip members form one stream (RFC 1952).
            inflateReset(&_stream);
            _streamEnded = false;
        }
        _stream.next_out = reinterpret_cast<Bytef*>(buffer);
        _stream.avail_out = sizeof buffer;
        const int rc = inflate(&_stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            _status = Status::Corrupt;
            break;
        }
        const size_t produced = sizeof buffer - _stream.avail_out;
        _outputBytes += produced;
        if (_outputBytes > _maxOutputBytes) {
            _status = Status::TooLarge;
            break;
        }
        if (produced > 0)
            output(buffer, produced);
        if (rc == Z_STREAM_END)
            _streamEnded = true;
        else if (rc == Z_BUF_ERROR && produced == 0)
            break;
    }
    return _status;
}
