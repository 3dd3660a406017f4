#include "sync_command.h"

#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QTimer>

#include "core/base/api_exception.h"
#include "core/base/bridge_error.h"
#include "services/cloud/api_service.h"
#include "services/mirror/mirror_service.h"
#include "services/shell/preferences.h"

QCoro::Task<int> SyncCommand::run(QStringList arguments)
{
    const QString tallyUrl = option(arguments, QStringLiteral("--tally")).value_or(tallyEndpoint());
    const bool forceFull = arguments.contains(QStringLiteral("--full"));
    const bool reportStalls = arguments.contains(QStringLiteral("--stalls"));
    QString company;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--tally")) {
            ++i;
            continue;
        }
        if (!arguments.at(i).startsWith(QLatin1String("--")))
            company = arguments.at(i);
    }
    if (company.isEmpty()) {
        err() << "usage: bridge-cli " << usage() << '\n';
        err().flush();
        co_return 2;
    }

    ApiService::baseUrl(); // a wrong service address is reported first
    QString failure;
    try {
        co_await ApiService::loadStoredJwt();
        if (!ApiService::hasJwt()) {
            err() << "Not signed in: run bridge-cli sign-in first.\n";
            err().flush();
            co_return 1;
        }
        const std::optional<QString> bridgeId = Preferences::instance().get(QStringLiteral("bridge_id"));
        if (bridgeId && !bridgeId->isEmpty())
            ApiService::bridgeId = *bridgeId;

        // The last line shown, so that a stall can say what it followed.
        const auto lastLine = std::make_shared<QString>();
        MirrorService mirror(TallyService(tallyUrl), [lastLine](const QString& line) {
            *lastLine = line.left(100);
            out() << line << '\n';
            out().flush();
        });
        QElapsedTimer clock;
        clock.start();
        QTimer probe;
        QElapsedTimer sinceTick;
        qint64 largestStall = 0;
        if (reportStalls) {
            probe.setTimerType(Qt::PreciseTimer);
            probe.setInterval(10);
            QObject::connect(&probe, &QTimer::timeout, [&sinceTick, &largestStall, lastLine] {
                const qint64 late = sinceTick.restart() - 10;
                largestStall = std::max(largestStall, late);
                if (late > 50) {
                    err() << "Event loop: stall " << late << " ms after: " << *lastLine << '\n';
                    err().flush();
                }
            });
            sinceTick.start();
            probe.start();
        }
        const QString ledgersCollection = QStringLiteral("ledgers");
        const qint64 ledgers = co_await ApiService::getCheckpoint(company, ledgersCollection);
        if (forceFull || ledgers == 0) {
            out() << "Full sync of " << company << '\n';
            // Named, not written into the co_await: g++ 12 destroys such
            // temporaries a second time when the awaited task throws.
            const QString bridge = ApiService::bridgeId.value_or(QString());
            std::function<void(const QString&, double)> progress = [lastLine](const QString& text,
                                                                              double fraction) {
                *lastLine = text.left(100);
                out() << QStringLiteral("[%1%] ").arg(int(fraction * 100), 3) << text << '\n';
                out().flush();
            };
            co_await mirror.syncEverything(bridge, company, std::move(progress));
        } else {
            out() << "Incremental sync of " << company << " (ledgers checkpoint " << ledgers << ")\n";
            co_await mirror.mirrorMastersIncremental(company);
            co_await mirror.mirrorCurrentFYVouchers(company);
            co_await mirror.mirrorBills(company);
        }
        // A step that failed was logged and the round went on: the books in
        // the cloud are then not complete, which the exit code must say.
        if (mirror.failedSteps() > 0) {
            err() << "Sync failed: " << mirror.failedSteps() << " step(s) failed (see above)\n";
            err().flush();
            co_return 1;
        }
        if (reportStalls) {
            err() << "Event loop: largest stall " << largestStall << " ms\n";
            err().flush();
        }
        out() << QStringLiteral("Done in %1 s").arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1) << '\n';
        out().flush();
        co_return 0;
    } catch (const ApiException& error) {
        failure = error.toString();
    } catch (const BridgeError& error) {
        failure = error.toString();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    err() << "Sync failed: " << failure << '\n';
    err().flush();
    co_return 1;
}
