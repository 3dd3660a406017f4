#include "services/http/http_stream.h"

#include <coroutine>

#include <QCoroSignal>

#include "services/http/exchange_wait.h"
#include "services/http/http_error.h"
#include "services/http/http_exchange.h"

namespace {

// Waits for the exchange's next dataArrived, resumed from the event loop.
// (QCoro 0.8's signal awaiter queues one call per emission, and a second
// emission before the first is handled calls into an awaiter that is gone:
// an answer read piece by piece emits several in a row.)
} // namespace

HttpStream::HttpStream(std::unique_ptr<HttpExchange> exchange) : _exchange(std::move(exchange)) {}

HttpStream::~HttpStream() = default;

int HttpStream::status() const
{
    return _exchange->status();
}

HttpHeaders HttpStream::headers() const
{
    return _exchange->headers();
}

QCoro::Task<std::optional<QByteArray>> HttpStream::readLine()
{
    for (;;) {
        const qsizetype newline = _pending.indexOf('\n', _scanFrom);
        if (newline >= 0 && (_dropping || newline > maxLineBytes)) {
            if (!_dropping)
                ++_droppedLines;
            _pending.remove(0, newline + 1);
            _scanFrom = 0;
            _dropping = false;
            continue;
        }
        if (newline >= 0) {
            QByteArray line = _pending.left(newline);
            _pending.remove(0, newline + 1);
            _scanFrom = 0;
            if (line.endsWith('\r'))
                line.chop(1);
            co_return line;
        }
        _scanFrom = _pending.size();
        if (_pending.size() > maxLineBytes) {
            if (!_dropping)
                ++_droppedLines;
            _dropping = true;
            _pending.clear();
            _scanFrom = 0;
        }
        QByteArray more = _exchange->takeBuffered();
        if (!more.isEmpty()) {
            _pending.append(more);
            continue;
        }
        if (_exchange->isFinished()) {
            _exchange->throwIfFailed();
            if (_pending.isEmpty() || _dropping)
                co_return std::nullopt;
            QByteArray last = std::exchange(_pending, QByteArray());
            _scanFrom = 0;
            if (last.endsWith('\r'))
                last.chop(1);
            co_return last;
        }
        co_await ExchangeWait{_exchange.get()};
    }
}

QCoro::Task<std::optional<QByteArray>> HttpStream::readSome()
{
    for (;;) {
        if (!_pending.isEmpty()) {
            _scanFrom = 0;
            co_return std::exchange(_pending, QByteArray());
        }
        QByteArray more = _exchange->takeBuffered();
        if (!more.isEmpty())
            co_return more;
        if (_exchange->isFinished()) {
            _exchange->throwIfFailed();
            co_return std::nullopt;
        }
        co_await ExchangeWait{_exchange.get()};
    }
}

QCoro::Task<QByteArray> HttpStream::readAll()
{
    // Taken as it comes, or the exchange would wait for us while we wait
    // for its end; the request's cap bounds the whole.
    co_return co_await readAll(_exchange->maxBodyBytes());
}

QCoro::Task<QByteArray> HttpStream::readAll(qsizetype limit)
{
    QByteArray all = std::exchange(_pending, QByteArray());
    _scanFrom = 0;
    for (;;) {
        all.append(_exchange->takeBuffered());
        if (all.size() > limit) {
            close();
            throw HttpError(HttpError::Kind::Other,
                            QStringLiteral("The answer is larger than %1 bytes").arg(limit));
        }
        if (_exchange->isFinished())
            break;
        co_await ExchangeWait{_exchange.get()};
    }
    _exchange->throwIfFailed();
    co_return all;
}

void HttpStream::close()
{
    _exchange->close();
}
