#include "services/runtime/relay_link.h"

#include <QPointer>

#include "core/base/api_exception.h"
#include "core/base/failure_text.h"
#include "services/async/async_sleep.h"
#include "services/cloud/api_service.h"
#include "services/runtime/realtime_relay_service.h"
#include "services/runtime/relay_stream_service.h"

namespace {

// Gone for good (the job, the session, the request) or worth another try.
bool worthRetrying(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return error.statusCode() == 0 || error.statusCode() >= 500 || error.statusCode() == 429;
    } catch (...) {
        return true;
    }
}

// A service is dropped from inside its own callbacks, so it goes once the
// event loop is back.
template <typename Service> void dropLater(std::unique_ptr<Service>& service)
{
    if (service)
        service.release()->deleteLater();
}

} // namespace

RelayLink::RelayLink(CommandHandler onCommand, Log onLog, Status onStatus, RuntimeTiming timing)
    : _onCommand(std::move(onCommand)), _onLog(std::move(onLog)), _onStatus(std::move(onStatus)),
      _timing(std::move(timing))
{
    _retryTimer.setSingleShot(true);
    _retryTimer.setTimerType(Qt::PreciseTimer);
    connect(&_retryTimer, &QTimer::timeout, this, [this] { _useRealtime(); });
}

RelayLink::~RelayLink()
{
    if (_running)
        stop();
}

void RelayLink::start()
{
    _running = true;
    _listening = true;
    _useRealtime();
}

void RelayLink::stop()
{
    _running = false;
    stopListening();
}

void RelayLink::stopListening()
{
    _listening = false;
    _retryTimer.stop();
    if (_realtime) {
        _realtime->stop();
        dropLater(_realtime);
    }
    if (_stream) {
        _stream->stop();
        dropLater(_stream);
    }
}

void RelayLink::_useRealtime()
{
    if (!_running || !_listening)
        return;
    if (_realtime) {
        _realtime->stop();
        dropLater(_realtime);
    }
    RealtimeRelayService::Callbacks callbacks;
    callbacks.onCommand = _onCommand;
    callbacks.onLog = _onLog;
    callbacks.onStatus = [this](bool connected) {
        if (_usingRealtime && _onStatus)
            _onStatus(connected);
    };
    callbacks.onConnected = [this] {
        _retryTimer.stop();
        if (_usingRealtime && !_stream)
            return;
        _usingRealtime = true;
        if (_stream) {
            _stream->stop();
            dropLater(_stream);
        }
        if (_onStatus)
            _onStatus(true);
    };
    callbacks.onUnavailable = [this] { _useEventStream(); };
    _realtime = std::make_unique<RealtimeRelayService>(std::move(callbacks), _timing);
    _realtime->start();
}

void RelayLink::_useEventStream()
{
    if (!_running || !_listening)
        return;
    dropLater(_realtime); // it has stopped itself
    _usingRealtime = false;
    if (!_stream) {
        _stream = std::make_unique<RelayStreamService>(
            _onCommand, _onLog,
            [this](bool connected) {
                if (!_usingRealtime && _onStatus)
                    _onStatus(connected);
            },
            _timing);
        _stream->start();
    }
    _retryTimer.stop();
    _retryTimer.start(_timing.scaled(_timing.realtimeRetry));
}

QCoro::Task<void> RelayLink::postResult(qint64 jobId, bool success, std::optional<QString> resultError,
                                        std::optional<QString> resultXml)
{
    QPointer<RelayLink> self(this);
    std::chrono::milliseconds wait = _timing.resultRetryFirst;
    for (;;) {
        std::exception_ptr failure;
        try {
            co_await ApiService::postRelayResult(jobId, resultError, resultXml, success);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (!failure) {
            _onLog(QStringLiteral("[Relay] Result posted for command %1: %2")
                       .arg(jobId)
                       .arg(success ? QStringLiteral("done") : QStringLiteral("failed")));
            co_return;
        }
        _onLog(QStringLiteral("[Relay] Failed to post result for %1: %2")
                   .arg(jobId)
                   .arg(FailureText::of(failure)));
        if (!_running || !worthRetrying(failure))
            co_return;
        _onLog(QStringLiteral("[Relay] Posting the result of %1 again in %2s.")
                   .arg(jobId)
                   .arg(wait.count() / 1000));
        const std::chrono::milliseconds pause = _timing.scaled(wait);
        co_await asyncSleep(pause);
        if (!self || !_running)
            co_return;
        wait = std::min(wait * 2, _timing.resultRetryLongest);
    }
}
