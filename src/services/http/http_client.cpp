#include "services/http/http_client.h"

#include "services/http/exchange_wait.h"
#include "services/http/http_exchange.h"

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    auto exchange = std::make_unique<HttpExchange>(request);
    HttpExchange* raw = exchange.get();
    while (!raw->isFinished())
        co_await ExchangeWait{raw};
    raw->throwIfFailed();
    HttpResponse response;
    response.status = raw->status();
    response.headers = raw->headers();
    response.body = raw->takeBuffered();
    co_return response;
}

QCoro::Task<std::unique_ptr<HttpStream>> HttpClient::open(HttpRequest request)
{
    auto exchange = std::make_unique<HttpExchange>(request, HttpExchange::Mode::Stream);
    HttpExchange* raw = exchange.get();
    // Whichever comes first: the head, or the end of a failed exchange.
    while (!raw->headReceived() && !raw->isFinished())
        co_await ExchangeWait{raw};
    if (!raw->headReceived())
        raw->throwIfFailed();
    co_return std::make_unique<HttpStream>(std::move(exchange));
}
