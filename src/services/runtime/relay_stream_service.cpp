#include "services/runtime/relay_stream_service.h"

#include <cmath>

#include <QPointer>

#include "core/base/failure_text.h"
#include "core/values/json_depth.h"
#include "services/async/detach.h"
#include "services/cloud/api_service.h"
#include "services/http/http_client.h"
#include "services/http/http_error.h"
#include "services/runtime/relay_failure_text.h"

RelayStreamService::RelayStreamService(CommandHandler onCommand, Log onLog, Status onStatus,
                                       RuntimeTiming timing)
    : _onCommand(std::move(onCommand)), _onLog(std::move(onLog)), _onStatus(std::move(onStatus)),
      _timing(std::move(timing))
{
    _reconnectTimer.setSingleShot(true);
    _reconnectTimer.setTimerType(Qt::PreciseTimer);
    connect(&_reconnectTimer, &QTimer::timeout, this, [this] { detach(_connect(), nullptr); });
}

RelayStreamService::~RelayStreamService()
{
    _running = false;
    _closeClient();
}

void RelayStreamService::start()
{
    _running = true;
    detach(_connect(), nullptr);
}

void RelayStreamService::stop()
{
    _running = false;
    _setConnected(false);
    _reconnectTimer.stop();
    _closeClient();
    _onLog(QStringLiteral("[Relay] SSE stream stopped."));
}

void RelayStreamService::_closeClient()
{
    ++_attempt;
    if (std::shared_ptr<HttpStream> client = std::exchange(_client, nullptr))
        client->close();
}

void RelayStreamService::_setConnected(bool connected)
{
    if (_connected == connected)
        return;
    _connected = connected;
    if (_onStatus)
        _onStatus(connected);
}

void RelayStreamService::_scheduleReconnect()
{
    _setConnected(false);
    if (!_running)
        return;
    _reconnectTimer.stop();
    _onLog(QStringLiteral("[Relay] Reconnecting in 2s…"));
    _reconnectTimer.start(_timing.scaled(_timing.streamReconnect));
}

QCoro::Task<void> RelayStreamService::_connect()
{
    if (!_running)
        co_return;
    _reconnectTimer.stop();
    _closeClient();
    const quint64 attempt = _attempt;
    QPointer<RelayStreamService> self(this);
    const auto stale = [&] { return !self || !_running || attempt != _attempt; };
    std::exception_ptr failure;
    bool socketFailure = false;
    try {
        const QString token = co_await ApiService::_getToken();
        if (stale())
            co_return;
        const QString url =
            ApiService::baseUrl() + QStringLiteral("/api/relay/stream?last_id=%1").arg(lastId);
        _onLog(QStringLiteral("[Relay] Connecting to SSE stream (last_id=%1)…").arg(lastId));
        HttpRequest request;
        request.method = "GET";
        request.url = QUrl(url);
        request.headers = {{"Authorization", "Bearer " + token.toUtf8()},
                           {"X-Bridge-ID", ApiService::bridgeId.value_or(QString()).toUtf8()},
                           {"Accept", "text/event-stream"},
                           {"Cache-Control", "no-cache"}};
        request.connectTimeout = _timing.scaled(_timing.streamConnect);
        request.headersTimeout = _timing.scaled(_timing.streamConnect);
        // The event stream may stay quiet as long as it likes.
        request.stallTimeout = std::chrono::milliseconds(0);
        request.useSystemProxy = true;
        std::shared_ptr<HttpStream> stream = co_await HttpClient::open(request);
        if (stale()) {
            stream->close();
            co_return;
        }
        _client = stream;
        if (stream->status() == 401) {
            QByteArray body;
            try {
                body = co_await stream->readAll();
            } catch (...) {
                body.clear(); // an unreadable body counts as empty
            }
            if (stale())
                co_return;
            if (body.contains("SESSION_SUPERSEDED")) {
                _onLog(QStringLiteral("[Relay] Session superseded — signed in on another PC. Stopping."));
                _running = false;
                _setConnected(false);
                _reconnectTimer.stop();
                _closeClient();
                detach(ApiService::clearJwt(), nullptr);
                if (ApiService::onSessionSuperseded)
                    ApiService::onSessionSuperseded();
                co_return;
            }
        }
        if (stream->status() != 200) {
            _onLog(QStringLiteral("[Relay] SSE HTTP %1 — retrying…").arg(stream->status()));
            // The refused answer is not read: its connection goes now, not
            // when the next attempt starts.
            _closeClient();
            _scheduleReconnect();
            co_return;
        }
        _onLog(QStringLiteral("[Relay] ✅ SSE stream connected."));
        _setConnected(true);
        EventStreamParser parser;
        for (;;) {
            const std::optional<QByteArray> line = co_await stream->readLine();
            if (stale())
                co_return;
            if (stream->takeDroppedLines() > 0 || parser.takeOverflow())
                _onLog(QStringLiteral("[Relay] An event-stream line longer than 1 MiB was dropped."));
            if (!line)
                break;
            if (const auto event =
                    parser.feed(std::string_view(line->constData(), std::size_t(line->size()))))
                _dispatch(*event);
            if (stale())
                co_return;
        }
        _onLog(QStringLiteral("[Relay] SSE stream ended — reconnecting…"));
        _scheduleReconnect();
        co_return;
    } catch (const HttpError&) {
        failure = std::current_exception();
        socketFailure = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (stale())
        co_return;
    const QString text = relayFailureText(failure);
    _onLog(socketFailure ? QStringLiteral("[Relay] Socket error: %1 — reconnecting…").arg(text)
                         : QStringLiteral("[Relay] Error: %1 — reconnecting…").arg(text));
    _scheduleReconnect();
}

void RelayStreamService::_dispatch(const EventStreamParser::Event& event)
{
    if (event.name == "command") {
        try {
            if (!JsonDepth::within(event.data))
                throw std::runtime_error("command nested too deeply");
            const RelayCommand command = RelayCommand::fromJson(nlohmann::ordered_json::parse(event.data));
            lastId = std::max(lastId, command.id);
            _onLog(QStringLiteral("[Relay] ⚡ Command %1: %2 (%3)")
                       .arg(command.id)
                       .arg(command.label, command.companyName));
            if (_onCommand)
                _onCommand(command);
        } catch (...) {
            _onLog(QStringLiteral("[Relay] Parse error: %1").arg(FailureText::of(std::current_exception())));
        }
    } else if (event.name == "reconnect") {
        try {
            if (JsonDepth::within(event.data)) {
                const auto object = nlohmann::ordered_json::parse(event.data);
                const auto last = object.find("last_id");
                if (object.is_object() && last != object.end() && last->is_number() &&
                    std::fabs(last->get<double>()) < 9.2e18)
                    lastId = qint64(last->get<double>());
            }
        } catch (...) {
            // The id is a hint; without it the stream starts from ours.
        }
        _scheduleReconnect();
        _closeClient();
    }
}
