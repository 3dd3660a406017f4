/*
 * Keeps a long-lived HTTP stream open to a realtime endpoint and turns the job announcements on it
 * into relay commands. _connect fetches a token, opens the stream and reads it line by line into
 * _handle; its end or error goes to _retry, which backs off and after three failures hands over
 * through onUnavailable. Job ids from announcements and from the periodic pending check pass
 * through _takeUp, which drops repeats, and _claimInOrder claims them one at a time before
 * onCommand receives them. The _attempt counter, raised whenever the client is closed, lets an
 * older _connect see it has been replaced and stop.
 */
#include "services/runtime/realtime_relay_service.h"

#include <algorithm>
#include <cmath>

#include <QPointer>

#include "core/base/api_exception.h"
#include "core/base/clock.h"
#include "core/base/failure_text.h"
#include "services/async/detach.h"
#include "services/cloud/api_service.h"
#include "services/http/http_client.h"
#include "services/runtime/relay_failure_text.h"

RealtimeRelayService::RealtimeRelayService(Callbacks callbacks, RuntimeTiming timing)
    : _callbacks(std::move(callbacks)), _timing(std::move(timing))
{
    for (QTimer* timer : {&_reconnectTimer, &_renewTimer, &_watchdog, &_pendingTimer})
        timer->setTimerType(Qt::PreciseTimer);
    // Reconnect and renew fire once per start; the watchdog and pending timers repeat.
    _reconnectTimer.setSingleShot(true);
    _renewTimer.setSingleShot(true);
    connect(&_reconnectTimer, &QTimer::timeout, this, [this] { detach(_connect(), nullptr); });
    connect(&_renewTimer, &QTimer::timeout, this, [this] {
        _log(QStringLiteral("[Realtime] Renewing connection token."));
        detach(_connect(), nullptr);
    });
    // The watchdog only closes the stream; the read loop then sees its end and calls _retry. It
    // uses close rather than _closeClient, so _attempt is unchanged and that loop is not treated
    // as stale.
    connect(&_watchdog, &QTimer::timeout, this, [this] {
        if (_sinceLastLine.isValid() &&
            _sinceLastLine.elapsed() > _timing.scaled(_timing.realtimeSilence).count()) {
            _log(QStringLiteral("[Realtime] No ping for 70 s — reconnecting."));
            // Closing ends the stream, whose end makes the retry.
            if (_client)
                _client->close();
        }
    });
    // The timer keeps running from start(), but checks run only while connected.
    connect(&_pendingTimer, &QTimer::timeout, this, [this] {
        if (_connected)
            detach(_checkPendingJobs(), nullptr);
    });
}

RealtimeRelayService::~RealtimeRelayService()
{
    // Clearing _running and raising _attempt makes a suspended _connect see itself as stale.
    _running = false;
    _closeClient();
}

void RealtimeRelayService::_log(const QString& line) const
{
    if (_callbacks.onLog)
        _callbacks.onLog(line);
}

void RealtimeRelayService::start()
{
    _running = true;
    detach(_connect(), nullptr);
    // Started before the connection is up; its ticks do nothing until _connected is set.
    _pendingTimer.start(_timing.scaled(_timing.realtimePendingCheck));
}

void RealtimeRelayService::stop()
{
    // With _running cleared and every timer stopped, an in-flight _connect returns at its next
    // check and nothing schedules a new one.
    _running = false;
    _setConnected(false);
    for (QTimer* timer : {&_reconnectTimer, &_renewTimer, &_watchdog, &_pendingTimer})
        timer->stop();
    _closeClient();
    _log(QStringLiteral("[Realtime] stopped."));
}

void RealtimeRelayService::_closeClient()
{
    // Raising _attempt on every close makes any _connect holding the old value stale at its next
    // check.
    ++_attempt;
    if (std::shared_ptr<HttpStream> client = std::exchange(_client, nullptr))
        client->close();
}

void RealtimeRelayService::_setConnected(bool connected)
{
    if (_connected == connected)
        return;
    _connected = connected;
    if (_callbacks.onStatus)
        _callbacks.onStatus(connected);
}

QCoro::Task<void> RealtimeRelayService::_connect()
{
    if (!_running)
        co_return;
    // A new connection first cancels every timer and closes the previous client, so only one
    // stream is read at a time.
    _reconnectTimer.stop();
    _renewTimer.stop();
    _watchdog.stop();
    _closeClient();
    const quint64 attempt = _attempt;
    QPointer<RealtimeRelayService> self(this);
    // Stale when the service is gone, stopped, or a later close or connect has raised _attempt
    // since this one began; checked after each await.
    const auto stale = [&] { return !self || !_running || attempt != _attempt; };

    ApiService::Json token;
    std::exception_ptr tokenFailure;
    try {
        token = co_await ApiService::realtimeToken();
    } catch (...) {
        tokenFailure = std::current_exception();
    }
    if (stale())
        co_return;
    if (tokenFailure) {
        try {
            std::rethrow_exception(tokenFailure);
        } catch (const ApiException& error) {
            // A superseded session stops the service without retry or onUnavailable; any other
            // token error takes the normal backoff.
            if (error.code() == QLatin1String("SESSION_SUPERSEDED")) {
                _log(QStringLiteral("[Realtime] Signed in on another PC — stopping."));
                stop();
                co_return;
            }
            _log(QStringLiteral("[Realtime] Could not get a token: ") + error.message());
        } catch (...) {
            _log(QStringLiteral("[Realtime] Could not get a token: ") + relayFailureText(tokenFailure));
        }
        _retry();
        co_return;
    }
    const auto enabled = token.find("enabled");
    // Anything but a JSON true under enabled, including a missing key, switches this service off
    // and hands over through onUnavailable, with no retry.
    if (enabled == token.end() || *enabled != true) {
        _log(QStringLiteral("[Realtime] Switched off on the server — using the SSE stream."));
        _running = false;
        if (_callbacks.onUnavailable)
            _callbacks.onUnavailable();
        co_return;
    }

    std::exception_ptr failure;
    try {
        const auto text = [&token](const char* key) {
            const auto found = token.find(key);
            return found != token.end() && found->is_string()
                       ? QString::fromStdString(found->get<std::string>())
                       : QString();
        };
        const auto expires = token.find("expires_at");
        // An expiry that is missing, not a number or outside the checked bound becomes 0, which
        // the renewal step turns into a 60 s renewal.
        const qint64 expiresAt =
            expires != token.end() && expires->is_number() && std::fabs(expires->get<double>()) < 9.2e15
                ? qint64(expires->get<double>())
                : 0;
        nlohmann::ordered_json body = nlohmann::ordered_json::object();
        body["token"] = text("token").toStdString();
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(text("url"));
        request.headers = {{"Content-Type", "application/json"}};
        request.body = QByteArray::fromStdString(body.dump());
        request.connectTimeout = _timing.scaled(_timing.realtimeConnect);
        request.headersTimeout = _timing.scaled(_timing.realtimeConnect);
        // Silence on this channel has its own rule: the watchdog below.
        request.stallTimeout = std::chrono::milliseconds(0);
        request.useSystemProxy = true;
        std::shared_ptr<HttpStream> stream = co_await HttpClient::open(request);
        if (stale()) {
            stream->close();
            co_return;
        }
        _client = stream;
        if (stream->status() != 200) {
            _log(QStringLiteral("[Realtime] HTTP %1").arg(stream->status()));
            _closeClient();
            _retry();
            co_return;
        }
        const qint64 now = Clock::instance().now().toSecsSinceEpoch();
        // Renewal is set five minutes before expiry but never under 60 s: a token expiring in an
        // hour renews after 3300 s; an expiry already past gives 60 s.
        const qint64 renewIn = std::max<qint64>(expiresAt - now - 300, 60);
        _renewTimer.start(_timing.scaled(std::chrono::milliseconds(renewIn * 1000)));
        _sinceLastLine.start();
        _watchdog.start(_timing.scaled(_timing.realtimeWatchdog));
        for (;;) {
            // A null line means the stream ended, normally or because the watchdog closed it; each
            // received line restarts the silence clock.
            const std::optional<QByteArray> line = co_await stream->readLine();
            if (stale())
                co_return;
            if (stream->takeDroppedLines() > 0)
                _log(QStringLiteral("[Realtime] A line longer than 1 MiB was dropped."));
            if (!line)
                break;
            _sinceLastLine.start();
            _handle(RealtimeMessage::read(std::string_view(line->constData(), std::size_t(line->size()))));
            // The callbacks _handle runs may stop or reconnect the service, so staleness is
            // checked again before the next read.
            if (stale())
                co_return;
        }
        _log(QStringLiteral("[Realtime] Connection closed — reconnecting."));
        _retry();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (stale())
        co_return;
    _log(QStringLiteral("[Realtime] Connection error: ") + relayFailureText(failure));
    _retry();
}

void RealtimeRelayService::_retry()
{
    _setConnected(false);
    if (!_running)
        return;
    _watchdog.stop();
    _renewTimer.stop();
    // Failures reset only when a Connect message arrives, so three attempts in a row without one,
    // even with HTTP 200, give up. The waits are 2 s and then 4 s plus jitter before the third
    // failure ends reconnecting.
    ++_failures;
    if (_failures >= 3) {
        _log(QStringLiteral("[Realtime] %1 failed attempts — using the SSE stream for now.").arg(_failures));
        stop();
        if (_callbacks.onUnavailable)
            _callbacks.onUnavailable();
        return;
    }
    const qint64 waitMs = std::min<qint64>(qint64(1) << _failures, 60) * 1000 + _timing.jitter();
    _log(QStringLiteral("[Realtime] Reconnecting in %1s…").arg(waitMs / 1000));
    _reconnectTimer.start(_timing.scaled(std::chrono::milliseconds(waitMs)));
}

void RealtimeRelayService::_handle(const RealtimeMessage& message)
{
    switch (message.kind) {
    case RealtimeMessage::Kind::Connect:
        // A Connect resets the failure count and starts a pending check, so jobs already waiting
        // on the server are taken up as well as those announced from now on.
        _failures = 0;
        _setConnected(true);
        if (_callbacks.onConnected)
            _callbacks.onConnected();
        _log(QStringLiteral("[Realtime] ✅ Connected."));
        detach(_checkPendingJobs(), nullptr);
        break;
    case RealtimeMessage::Kind::Disconnect:
        // Only logged; reconnecting follows when the stream itself ends.
        _log(QStringLiteral("[Realtime] Server ended the connection: ") + message.reason);
        break;
    case RealtimeMessage::Kind::Job:
        _takeUp(message.jobId);
        break;
    case RealtimeMessage::Kind::Ping:
    case RealtimeMessage::Kind::Other:
        break;
    }
}

void RealtimeRelayService::_takeUp(qint64 jobId)
{
    // Each id is taken up once; the seen set keeps only the latest seenJobsLimit ids, dropping the
    // oldest first.
    if (_seenJobs.contains(jobId))
        return;
    _seenJobs.insert(jobId);
    _seenOrder.append(jobId);
    if (_seenOrder.size() > seenJobsLimit)
        _seenJobs.remove(_seenOrder.takeFirst());
    // Ids queue in arrival order; only one claim loop runs, started here when none is active.
    _claims.push_back(jobId);
    if (!_claiming)
        detach(_claimInOrder(), nullptr);
}

QCoro::Task<void> RealtimeRelayService::_claimInOrder()
{
    // Claims go one at a time so commands reach onCommand in the order their ids arrived.
    _claiming = true;
    QPointer<RealtimeRelayService> self(this);
    while (!_claims.empty()) {
        const qint64 jobId = _claims.front();
        _claims.pop_front();
        std::optional<ApiService::Json> answer;
        std::exception_ptr failure;
        try {
            answer = co_await ApiService::claimRelayJob(jobId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        try {
            if (failure)
                std::rethrow_exception(failure);
            if (!answer)
                continue; // another bridge took it, or it is gone
            const RelayCommand command = RelayCommand::fromJson(*answer);
            _log(QStringLiteral("[Realtime] ⚡ Job %1: %2 (%3)")
                     .arg(jobId)
                     .arg(command.label, command.companyName));
            if (_callbacks.onCommand)
                _callbacks.onCommand(command);
            // onCommand may destroy this service, so self is checked before the next claim.
            if (!self)
                co_return;
        } catch (...) {
            // Freed, so that the next announcement or pending check takes it up.
            _seenJobs.remove(jobId);
            _seenOrder.removeOne(jobId);
            _log(QStringLiteral("[Realtime] Could not take job %1: %2")
                     .arg(jobId)
                     .arg(relayFailureText(std::current_exception())));
        }
    }
    _claiming = false;
}

QCoro::Task<void> RealtimeRelayService::_checkPendingJobs()
{
    QPointer<RealtimeRelayService> self(this);
    QList<qint64> ids;
    std::exception_ptr failure;
    try {
        ids = co_await ApiService::pendingRelayIds();
    } catch (...) {
        failure = std::current_exception();
    }
    // Errors are only logged; the next pending tick or Connect tries again, and ids already seen
    // are dropped by _takeUp.
    if (!self || !_running)
        co_return;
    if (failure) {
        _log(QStringLiteral("[Realtime] Could not check pending jobs: ") + relayFailureText(failure));
        co_return;
    }
    for (const qint64 id : ids)
        _takeUp(id);
}
