#include "sim_server.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "connection_socket.h"
#include "request_router.h"
#include "sim_state.h"
#include "sim_text.h"
#include "tally_answers.h"

namespace {

constexpr const char* xmlContentType = "text/xml; charset=utf-8";
constexpr const char* loopback = "127.0.0.1";

// Enough for the bridge's overlapping status checks, sync and relay
// requests, with room for a few held back by a delay fault.
constexpr std::size_t workerThreads = 8;

// The bridge's exports are a few kilobytes and an import a handful of
// vouchers; an import of thousands still fits.
constexpr std::size_t largestRequestBytes = 4 * 1024 * 1024;

void sleepFor(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, milliseconds)));
}

} // namespace

SimServer::SimServer(SimState& state)
    : _state(state), _admin(state, [this](int milliseconds) { pause(milliseconds); })
{
    _http.new_task_queue = [] { return new httplib::ThreadPool(workerThreads); };
    // Larger bodies are refused with status 413 before they are read.
    _http.set_payload_max_length(largestRequestBytes);
    _admin.install(_http);
    // Registered after the admin paths, which therefore win.
    _http.Get("/(?!__admin).*",
              [this](const auto& request, auto& response) { _answerCheck(request, response); });
    _http.Post("/(?!__admin).*",
               [this](const auto& request, auto& response) { _answerRequest(request, response); });
}

int SimServer::bind(int port)
{
    if (port == 0)
        _port = _http.bind_to_any_port(loopback);
    else
        _port = _http.bind_to_port(loopback, port) ? port : -1;
    return _port;
}

void SimServer::run()
{
    for (;;) {
        _http.listen_after_bind();
        const int pauseMs = _pauseMs.exchange(0);
        if (pauseMs <= 0)
            return;
        sleepFor(pauseMs);
        bool bound = false;
        for (int attempt = 0; attempt < 50 && !bound; ++attempt) {
            bound = _http.bind_to_port(loopback, _port);
            if (!bound)
                sleepFor(100);
        }
        if (!bound) {
            std::cerr << "tally-sim: cannot listen again on " << loopback << ':' << _port << std::endl;
            return;
        }
    }
}

void SimServer::pause(int milliseconds)
{
    int idle = 0;
    // One pause at a time: the listening socket is gone until it ends.
    if (_pauseMs.compare_exchange_strong(idle, std::max(1, milliseconds)))
        _http.stop();
}

void SimServer::_answerCheck(const httplib::Request& request, httplib::Response& response)
{
    _state.stats.record(RequestKind::ServerCheck);
    _send(request, response, TallyAnswers::serverRunning(), _state.faults.take({}));
}

void SimServer::_answerRequest(const httplib::Request& request, httplib::Response& response)
{
    // Arrival is before the books' lock: time spent waiting for another
    // request is TallyPrime's time too.
    const std::int64_t arrivedMs = RequestRouter::nowMs();
    SimAnswer answer;
    {
        std::lock_guard lock(_state.dataMutex);
        answer = RequestRouter(_state.data, _state.stats).answer(request.body, true, arrivedMs);
    }
    // The request counts as handled whatever the fault does to its answer:
    // an import whose answer is lost has still been posted.
    auto fault = _state.faults.take(request.body);
    if (answer.more && (!fault || fault->kind == SimFault::Kind::Delay)) {
        // Sent piece by piece as it is written, so that a year of a large
        // company neither waits for nor holds its whole text. Each piece is
        // written under the books' lock and finds its own place again, as
        // an import may add or remove vouchers between two pieces.
        if (fault)
            sleepFor(fault->milliseconds);
        auto pieces = std::make_shared<SimAnswer>(std::move(answer));
        response.set_chunked_content_provider(
            xmlContentType, [this, pieces](std::size_t, httplib::DataSink& sink) {
                std::string piece = std::move(pieces->body);
                pieces->body.clear();
                bool more = false;
                if (pieces->more) {
                    std::lock_guard lock(_state.dataMutex);
                    more = pieces->more(piece);
                    if (!more)
                        pieces->more = nullptr;
                }
                if (!piece.empty() && !sink.write(piece.data(), piece.size()))
                    return false;
                if (!more)
                    sink.done();
                return true;
            });
        return;
    }
    if (answer.more) {
        std::lock_guard lock(_state.dataMutex);
        answer.body = answer.whole();
    }
    _send(request, response, std::move(answer.body), fault);
    if (answer.importSequence)
        _state.stats.imports().answered(answer.importSequence, RequestRouter::nowMs());
}

void SimServer::_send(const httplib::Request& request, httplib::Response& response, std::string body,
                      const std::optional<SimFault>& fault)
{
    if (!fault) {
        response.set_content(std::move(body), xmlContentType);
        return;
    }
    switch (fault->kind) {
    case SimFault::Kind::Refuse:
        ConnectionSocket::shutDown(ConnectionSocket::find(_port, request.remote_port));
        return;
    case SimFault::Kind::Delay:
        sleepFor(fault->milliseconds);
        response.set_content(std::move(body), xmlContentType);
        return;
    case SimFault::Kind::Http500:
        response.status = 500;
        response.set_content("Internal Server Error", "text/plain");
        return;
    case SimFault::Kind::Latin1:
        response.set_content(utf8ToLatin1(body), xmlContentType);
        return;
    case SimFault::Kind::Utf16:
        response.set_content(utf8ToUtf16WithMark(body), "text/xml; charset=utf-16");
        return;
    case SimFault::Kind::Reset:
    case SimFault::Kind::Truncate: {
        const auto text = std::make_shared<std::string>(std::move(body));
        const std::size_t whole = text->size();
        const std::size_t part =
            fault->bytes < 0 ? whole / 2 : std::min(std::size_t(fault->bytes), whole > 0 ? whole - 1 : 0);
        const int socket = ConnectionSocket::find(_port, request.remote_port);
        const bool reset = fault->kind == SimFault::Kind::Reset;
        response.set_content_provider(
            whole, xmlContentType,
            [text, part, socket, reset](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset < part)
                    return sink.write(text->data() + offset, part - offset);
                // Let the part reach the client: a reset drops what is still queued.
                sleepFor(100);
                if (reset)
                    ConnectionSocket::reset(socket);
                else
                    ConnectionSocket::shutDown(socket);
                return false;
            });
        return;
    }
    case SimFault::Kind::Slow: {
        const auto text = std::make_shared<std::string>(std::move(body));
        const std::size_t piece = fault->bytes > 0 ? std::size_t(fault->bytes) : 512;
        const int pause = fault->milliseconds;
        response.set_content_provider(
            text->size(), xmlContentType,
            [text, piece, pause](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset > 0)
                    sleepFor(pause);
                return sink.write(text->data() + offset, std::min(piece, text->size() - offset));
            });
        return;
    }
    }
}
