#include "app/app_startup.h"

#include <cstdio>

#include <QCoreApplication>

#include "app/corvane_app.h"
#include "app/session_hooks.h"
#include "core/base/failure_text.h"
#include "screens/company_setup_screen.h"
#include "screens/home_screen.h"
#include "screens/login_screen.h"
#include "services/addon/tdl_manager.h"
#include "services/async/detach.h"
#include "services/cloud/api_service.h"
#include "services/shell/error_guard.h"
#include "services/shell/file_logger.h"
#include "services/shell/machine_identity.h"
#include "services/shell/preferences.h"

namespace {
void logLine(const QString& line)
{
    try {
        if (FileLogger* logger = FileLogger::instance())
            logger->log(line);
        else
            std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    } catch (...) {
    }
}

void earlyMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    if (type == QtCriticalMsg || type == QtFatalMsg)
        logLine(QStringLiteral("UI ERROR: ") + message);
}
} // namespace

void AppStartup::installEarlyMessageHandler()
{
    qInstallMessageHandler(earlyMessageHandler);
}

QCoro::Task<AppStartup::FirstScreen> AppStartup::chooseFirstScreen()
{
    FirstScreen first;
    if (!ApiService::hasJwt())
        co_return first;
    try {
        Preferences& preferences = Preferences::instance();
        const QString accountId = preferences.get(QStringLiteral("account_id")).value_or(QString());
        const std::optional<QString> pcName = preferences.get(QStringLiteral("pc_name"));
        const QString bridgeId = co_await MachineIdentity::resolveBridgeId(accountId);
        ApiService::bridgeId = bridgeId;
        logLine(QStringLiteral("OTP session restored: bridge_id %1 (account %2)").arg(bridgeId, accountId));
        first.bridgeId = bridgeId;
        if (pcName) {
            first.screen = Screen::home;
            first.pcName = *pcName;
        } else {
            first.screen = Screen::companySetup;
        }
    } catch (...) {
        logLine(QStringLiteral("OTP session restore failed: %1 — showing login")
                    .arg(FailureText::of(std::current_exception())));
        first = FirstScreen();
    }
    co_return first;
}

PageHost::Factory AppStartup::factoryOf(const FirstScreen& first)
{
    switch (first.screen) {
    case Screen::home:
        return [first] { return new BridgeHomeScreen(first.bridgeId, first.pcName, false); };
    case Screen::companySetup:
        return [] { return new CompanySetupScreen; };
    case Screen::signIn:
        break;
    }
    return [] { return new LoginScreen; };
}

QCoro::Task<void> AppStartup::run()
{
    try {
        const QString path = co_await FileLogger::init();
        std::fprintf(stdout, "✅ Log file: %s\n", path.toUtf8().constData());
    } catch (...) {
        std::fprintf(stdout, "❌ FileLogger init FAILED: %s\n",
                     FailureText::of(std::current_exception()).toUtf8().constData());
    }
    std::fflush(stdout);

    SessionHooks::install();
    try {
        co_await ApiService::loadStoredJwt();
    } catch (...) {
        // The store itself could not be read: the nearest rule is the
        // sign-in screen, which hasJwt() now leads to.
        logLine(QStringLiteral("OTP session restore failed: %1 — showing login")
                    .arg(FailureText::of(std::current_exception())));
    }
    const FirstScreen first = co_await chooseFirstScreen();

    detach(TdlManager::instance().checkAndDeploy(), ErrorGuard::report);

    auto* window = new CorvaneApp(factoryOf(first));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showCentred();
}
