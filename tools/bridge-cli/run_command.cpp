#include "run_command.h"

#include <atomic>
#include <csignal>

#include <QElapsedTimer>
#include <QHostInfo>
#include <QTimer>

#include "core/base/failure_text.h"
#include "services/async/async_sleep.h"
#include "services/cloud/api_service.h"
#include "services/runtime/activity_log.h"
#include "services/runtime/bridge_manager.h"
#include "services/shell/preferences.h"

namespace {

std::atomic<int> stopSignal{0};

void onStopSignal(int signal)
{
    stopSignal = signal;
}

std::optional<double> positiveNumber(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->toDouble(&ok);
    return ok && value > 0 ? std::optional<double>(value) : std::nullopt;
}

} // namespace

QCoro::Task<int> RunCommand::run(QStringList arguments)
{
    const QString tallyUrl = option(arguments, QStringLiteral("--tally")).value_or(tallyEndpoint());
    const std::optional<double> seconds = positiveNumber(option(arguments, QStringLiteral("--for")));
    const std::optional<double> syncEvery = positiveNumber(option(arguments, QStringLiteral("--sync-every")));
    const std::optional<double> scale = positiveNumber(option(arguments, QStringLiteral("--time-scale")));
    for (const QString& flag :
         {QStringLiteral("--for"), QStringLiteral("--sync-every"), QStringLiteral("--time-scale")}) {
        if (arguments.contains(flag) && !positiveNumber(option(arguments, flag))) {
            err() << flag << " takes a positive number\n";
            err().flush();
            co_return 2;
        }
    }

    ApiService::baseUrl(); // a wrong service address is reported first
    co_await ApiService::loadStoredJwt();
    if (!ApiService::hasJwt()) {
        err() << "Not signed in: run bridge-cli sign-in first.\n";
        err().flush();
        co_return 1;
    }
    Preferences& preferences = Preferences::instance();
    const QString bridgeId = preferences.get(QStringLiteral("bridge_id")).value_or(QString());
    if (!bridgeId.isEmpty())
        ApiService::bridgeId = bridgeId;
    QString machine = preferences.get(QStringLiteral("pc_name")).value_or(QString());
    if (machine.trimmed().isEmpty())
        machine = QHostInfo::localHostName();

    RuntimeTiming timing;
    if (scale)
        timing.scale = *scale;
    if (syncEvery)
        timing.periodicSync = std::chrono::milliseconds(qint64(*syncEvery * 1000.0 / timing.scale));

    bool superseded = false;
    ApiService::onSessionSuperseded = [&superseded] { superseded = true; };
    ApiService::onSessionExpired = [&superseded] { superseded = true; };

    ActivityLog& activity = ActivityLog::instance();
    BridgeManager::Callbacks callbacks;
    callbacks.onLog = [&activity](const QString& line) {
        activity.add(line);
        out() << activity.lines().first() << '\n';
        out().flush();
    };
    callbacks.onTallyStatus = [](bool) {};
    callbacks.onRelayStatus = [&activity](bool connected) {
        activity.add(connected ? QStringLiteral("Relay connected") : QStringLiteral("Relay disconnected"));
    };
    callbacks.onCompanies = [](const QList<TallyCompanyInfo>&) {};
    callbacks.onSyncStatus = [](const QMap<QString, SyncStatus>&) {};
    callbacks.onSynced = [&preferences](const QDateTime& at) {
        preferences.set(QStringLiteral("last_synced_at"), at.toString(Qt::ISODate));
    };
    BridgeManager manager(callbacks, TallyService(tallyUrl), timing);

    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    co_await manager.start(bridgeId, machine);

    QElapsedTimer running;
    running.start();
    while (stopSignal == 0 && !superseded && (!seconds || running.elapsed() < qint64(*seconds * 1000.0)))
        co_await asyncSleep(std::chrono::milliseconds(100));

    if (stopSignal != 0)
        activity.add(QStringLiteral("Stopping (signal %1)").arg(int(stopSignal)));
    const std::chrono::milliseconds finishing(30'000);
    co_await manager.finishRelayWork(finishing);
    manager.stop();
    // The relay's channels close and go once the event loop turns.
    co_await asyncSleep(std::chrono::milliseconds(200));
    out() << "Bridge stopped.\n";
    out().flush();
    ApiService::onSessionSuperseded = nullptr;
    ApiService::onSessionExpired = nullptr;
    co_return superseded ? 1 : 0;
}
