#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include "core/relay/relay_command.h"
#include "services/runtime/runtime_timing.h"

class RealtimeRelayService;
class RelayStreamService;

// Where relay commands come from: the realtime channel while it works, the
// cloud's event stream when it is switched off or keeps failing (the realtime
// channel is tried again every 15 minutes). Also posts each command's result.
class RelayLink : public QObject
{
    Q_OBJECT
public:
    using CommandHandler = std::function<void(const RelayCommand&)>;
    using Log = std::function<void(const QString&)>;
    using Status = std::function<void(bool)>;

    RelayLink(CommandHandler onCommand, Log onLog, Status onStatus, RuntimeTiming timing = {});
    ~RelayLink() override;

    void start();
    void stop();
    // Takes no more commands but keeps posting results, for a stop that lets
    // the commands already taken finish.
    void stopListening();

    // Reports a command's outcome to the cloud. Never raises. A result that
    // cannot be delivered (no network, a 5xx) is posted again with a growing
    // wait while the link runs: the phone would otherwise show as not done an
    // entry TallyPrime saved, and the owner would enter it twice. The command
    // itself is never repeated.
    QCoro::Task<void> postResult(qint64 jobId, bool success,
                                 std::optional<QString> resultError = std::nullopt,
                                 std::optional<QString> resultXml = std::nullopt);

    bool usingRealtime() const { return _usingRealtime; }
    bool running() const { return _running; }

private:
    void _useRealtime();
    void _useEventStream();

    CommandHandler _onCommand;
    Log _onLog;
    Status _onStatus;
    RuntimeTiming _timing;
    std::unique_ptr<RealtimeRelayService> _realtime;
    std::unique_ptr<RelayStreamService> _stream;
    QTimer _retryTimer;
    bool _running = false;
    bool _listening = false;
    bool _usingRealtime = true;
};
