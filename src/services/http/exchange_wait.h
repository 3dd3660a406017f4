#pragma once

#include <coroutine>
#include <memory>
#include <utility>

#include <QObject>

#include "services/http/http_exchange.h"

// Waits for the exchange's next news: the head, more data or the end. An
// exchange may report several in one breath (head, data, end, and data again
// for the readers), so the wait resumes its coroutine exactly once, from the
// event loop, whichever comes first and however often. QCoro's signal
// awaiter does not survive a signal emitted twice before its coroutine ran.
struct ExchangeWait
{
    HttpExchange* exchange;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        struct Wait
        {
            QMetaObject::Connection connections[3];
            bool fired = false;
        };
        auto wait = std::make_shared<Wait>();
        HttpExchange* target = exchange;
        const auto wake = [wait, waiting, target] {
            if (std::exchange(wait->fired, true))
                return;
            for (const QMetaObject::Connection& connection : wait->connections)
                QObject::disconnect(connection);
            QMetaObject::invokeMethod(
                target, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        };
        wait->connections[0] = QObject::connect(exchange, &HttpExchange::headArrived, exchange, wake);
        wait->connections[1] = QObject::connect(exchange, &HttpExchange::dataArrived, exchange, wake);
        wait->connections[2] = QObject::connect(exchange, &HttpExchange::finished, exchange, wake);
    }
    void await_resume() const noexcept {}
};
