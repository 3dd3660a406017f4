#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QCoroTask>

#include "services/http/http_request.h"

class HttpExchange;

// An answer read line by line as it arrives (event streams, the realtime
// channel). Lines are split on "\n" in our own buffer; a trailing "\r" is
// removed. close() ends the exchange at once.
class HttpStream
{
public:
    explicit HttpStream(std::unique_ptr<HttpExchange> exchange);
    ~HttpStream();

    int status() const;
    HttpHeaders headers() const;

    // Lines longer than this are dropped whole, so that a peer that never
    // sends a line break cannot grow the buffer without end.
    static constexpr qsizetype maxLineBytes = qsizetype(1) << 20;

    // The next complete line, or nothing once the answer has ended (a final
    // unterminated line is still delivered). Throws HttpError when the
    // connection broke.
    QCoro::Task<std::optional<QByteArray>> readLine();
    // How many overlong lines were dropped since the last call.
    int takeDroppedLines() { return std::exchange(_droppedLines, 0); }

    // Whatever part of the answer came since the last read, waiting for
    // some when none did; nothing once the answer has ended. Throws
    // HttpError when the connection broke.
    QCoro::Task<std::optional<QByteArray>> readSome();

    // The rest of the answer as one block (for error bodies).
    QCoro::Task<QByteArray> readAll();
    // The same for an answer from outside that must stay small: throws
    // HttpError, and closes the exchange, once more than `limit` bytes came.
    QCoro::Task<QByteArray> readAll(qsizetype limit);

    void close();

private:
    std::unique_ptr<HttpExchange> _exchange;
    QByteArray _pending;
    qsizetype _scanFrom = 0;
    bool _dropping = false;
    int _droppedLines = 0;
};
