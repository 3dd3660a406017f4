// Renders the desktop program's screens in their main states to PNG files,
// against running emulators, for people to look at (docs/screens/).
// Usage: zk-screenshots OUTDIR, with the environment scripts/screenshots
// sets: ZK_SHOT_TALLY_ADDON, ZK_SHOT_TALLY_PLAIN, ZK_SHOT_TALLY_CLOSED
// (TallyPrime with the add-on, without it, not answering),
// ZENTRIK_API_BASE_URL (cloud-sim), ZK_SHOT_OTP, ZK_SHOT_PHONE,
// ZK_SHOT_PHONE_TWO (a number with two businesses).
#include <cstdio>
#include <functional>

#include <QAbstractButton>
#include <QCoroTimer>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include "app/corvane_app.h"
#include "app/guarded_application.h"
#include "core/cloud/sign_in_answer.h"
#include "screens/company_setup_screen.h"
#include "screens/home_screen.h"
#include "screens/login_screen.h"
#include "screens/tally_check_screen.h"
#include "services/async/detach.h"
#include "services/cloud/api_service.h"
#include "services/cloud/sign_in_store.h"
#include "services/runtime/bridge_manager.h"
#include "services/shell/app_settings.h"
#include "services/shell/preferences.h"
#include "services/shell/sync_selection.h"
#include "services/tally/tally_service.h"
#include "ui/zk.h"

namespace {
QDir outDir;
int failures = 0;

QCoro::Task<void> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await qCoro(timer).waitForTimeout();
}

// Waits until the condition holds (true) or gives up after the limit.
QCoro::Task<bool> until(std::function<bool()> condition, int limitMs = 15000)
{
    for (int waited = 0; waited < limitMs; waited += 50) {
        if (condition())
            co_return true;
        co_await pause(50);
    }
    co_return condition();
}

void useTally(const char* variable)
{
    qputenv("ZENTRIK_TALLY_URL", qgetenv(variable));
    AppSettings::resetForTesting();
}

CorvaneApp* openWindow(const PageHost::Factory& screen, QSize size = CorvaneApp::initialSize)
{
    auto* window = new CorvaneApp(screen);
    window->setMinimumSize(QSize(400, 400));
    window->resize(size);
    window->move(0, 0);
    window->show();
    return window;
}

void save(QWidget* window, const QString& name)
{
    const QString file = outDir.filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(file)) {
        std::fprintf(stderr, "zk-screenshots: cannot write %s\n", qPrintable(file));
        ++failures;
        return;
    }
    std::printf("%s\n", qPrintable(file));
}

template <typename T> T* find(QWidget* window, const char* name)
{
    T* widget = window->findChild<T*>(QString::fromLatin1(name));
    if (!widget) {
        std::fprintf(stderr, "zk-screenshots: no %s on the page\n", name);
        ++failures;
    }
    return widget;
}

void check(bool reached, const char* what)
{
    if (!reached) {
        std::fprintf(stderr, "zk-screenshots: %s was not reached\n", what);
        ++failures;
    }
}

QCoro::Task<void> signInShots()
{
    const QString phone = QString::fromLocal8Bit(qgetenv("ZK_SHOT_PHONE"));
    CorvaneApp* window = openWindow([] { return new LoginScreen; });
    auto* mobile = find<QLineEdit>(window, "mobileField");
    mobile->setText(QStringLiteral("98765 43210"));
    co_await pause(300);
    save(window, QStringLiteral("01-sign-in"));

    mobile->setText(phone);
    find<QAbstractButton>(window, "mainButton")->click();
    auto* screen = find<LoginScreen>(window, "loginScreen");
    check(co_await until([screen] { return screen->codeSent() && !screen->busy(); }), "the code step");
    find<QLineEdit>(window, "codeField")->setText(QStringLiteral("000000"));
    find<QAbstractButton>(window, "mainButton")->click();
    check(co_await until([screen] { return !screen->busy(); }), "the refused code");
    co_await pause(300);
    save(window, QStringLiteral("02-sign-in-code-error"));
    window->close();
    window->deleteLater();
}

QCoro::Task<void> businessChoiceShot()
{
    CorvaneApp* window = openWindow([] { return new LoginScreen; });
    auto* screen = find<LoginScreen>(window, "loginScreen");
    find<QLineEdit>(window, "mobileField")->setText(QString::fromLocal8Bit(qgetenv("ZK_SHOT_PHONE_TWO")));
    find<QAbstractButton>(window, "mainButton")->click();
    check(co_await until([screen] { return screen->codeSent() && !screen->busy(); }), "the code step");
    find<QLineEdit>(window, "codeField")->setText(QString::fromLocal8Bit(qgetenv("ZK_SHOT_OTP")));
    find<QAbstractButton>(window, "mainButton")->click();
    QDialog* dialog = nullptr;
    check(co_await until([&dialog, window] {
              dialog = window->findChild<QDialog*>(QStringLiteral("choiceDialog"));
              return dialog && dialog->isVisible();
          }),
          "the business choice");
    co_await pause(500);
    if (dialog) {
        // The dialog is a window of its own: the screen shows both.
        const QRect area = window->frameGeometry();
        const QPixmap shot =
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        const QString file = outDir.filePath(QStringLiteral("03-business-choice.png"));
        shot.save(file);
        std::printf("%s\n", qPrintable(file));
        dialog->reject();
    }
    co_await pause(200);
    window->close();
    window->deleteLater();
}

QCoro::Task<void> tallyCheckShot(const char* tallyVariable, const QString& name, bool fine)
{
    useTally(tallyVariable);
    CorvaneApp* window = openWindow([] { return new TallyCheckScreen(QStringLiteral("98765 43210")); });
    auto* screen = find<TallyCheckScreen>(window, "tallyCheckScreen");
    co_await pause(300);
    check(co_await until([screen] { return !screen->checking(); }), "the end of the check");
    if (fine)
        check(co_await until([screen] { return screen->allFine(); }), "all three fine");
    co_await pause(300);
    save(window, name);
    window->close();
    window->deleteLater();
}

QCoro::Task<void> companyShot(QSize size, const QString& name)
{
    useTally("ZK_SHOT_TALLY_ADDON");
    CorvaneApp* window = openWindow([] { return new CompanySetupScreen; }, size);
    auto* screen = find<CompanySetupScreen>(window, "companySetupScreen");
    check(co_await until([screen] { return !screen->looking(); }), "the company list");
    const QList<QAbstractButton*> rows = window->findChildren<QAbstractButton*>(QStringLiteral("companyRow"));
    for (qsizetype i = 0; i < rows.size() && i < 2; ++i)
        rows.at(i)->click();
    co_await pause(300);
    save(window, name);
    window->close();
    window->deleteLater();
}

// Signs in to cloud-sim as the program would, names the PC and turns on
// all open companies but the last, then shows home through the first sync.
QCoro::Task<void> homeShots()
{
    useTally("ZK_SHOT_TALLY_ADDON");
    const QString phone = QString::fromLocal8Bit(qgetenv("ZK_SHOT_PHONE"));
    const QString otp = QString::fromLocal8Bit(qgetenv("ZK_SHOT_OTP"));
    co_await ApiService::otpRequest(phone);
    const std::optional<QString> fingerprint = QStringLiteral("screenshots-pc");
    const std::optional<QString> machine = QStringLiteral("Front Office PC");
    const std::optional<QString> none;
    const ApiService::Json verified =
        co_await ApiService::otpVerifyBridge(phone, otp, none, none, fingerprint, machine);
    const QString bridgeId = co_await SignInStore::keep(SignInAnswer::read(verified));
    Preferences::instance().set(QStringLiteral("pc_name"), *machine);
    TallyService tally(AppSettings::instance().tallyUrl());
    QStringList on;
    for (const TallyCompanyInfo& company : co_await tally.fetchAllCompanies())
        if (company.isOpen)
            on << company.name;
    if (!on.isEmpty())
        on.removeLast();
    co_await SyncSelection::instance().setAll(on);

    CorvaneApp* window =
        openWindow([bridgeId, machine] { return new BridgeHomeScreen(bridgeId, *machine, true); });
    auto* home = find<BridgeHomeScreen>(window, "homeScreen");
    const auto anySyncing = [home] {
        for (const SyncStatus& status : home->manager()->syncStatus())
            if (status.isSyncing)
                return true;
        return false;
    };
    check(co_await until(anySyncing, 30000), "the first sync");
    co_await pause(600);
    save(window, QStringLiteral("09-home-first-sync"));
    check(co_await until([home, anySyncing] { return !home->syncingAll() && !anySyncing(); }, 120000),
          "the end of the first sync");
    co_await pause(800);
    save(window, QStringLiteral("10-home-working"));
    find<QAbstractButton>(window, "troubleshootButton")->click();
    co_await pause(600);
    save(window, QStringLiteral("11-troubleshoot"));
    window->close();
    window->deleteLater();
    co_await pause(300);
}

QCoro::Task<void> run()
{
    co_await signInShots();
    co_await businessChoiceShot();
    co_await tallyCheckShot("ZK_SHOT_TALLY_CLOSED", QStringLiteral("04-tally-check-closed"), false);
    co_await tallyCheckShot("ZK_SHOT_TALLY_PLAIN", QStringLiteral("05-tally-check-addon-missing"), false);
    co_await tallyCheckShot("ZK_SHOT_TALLY_ADDON", QStringLiteral("06-tally-check-ready"), true);
    co_await companyShot(CorvaneApp::initialSize, QStringLiteral("07-companies"));
    co_await companyShot(QSize(700, 620), QStringLiteral("08-companies-narrow"));
    co_await homeShots();
    QCoreApplication::exit(failures == 0 ? 0 : 1);
}
} // namespace

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zk-screenshots OUTDIR\n");
        return 2;
    }
    outDir = QDir(QString::fromLocal8Bit(argv[1]));
    QApplication::setQuitOnLastWindowClosed(false);
    Zk::apply(app, {QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("../../src/app/fonts")),
                    QStringLiteral("/usr/share/fonts/opentype/inter")});
    QTimer::singleShot(0, [] {
        detach(run(), [](std::exception_ptr) {
            std::fprintf(stderr, "zk-screenshots: failed\n");
            QCoreApplication::exit(1);
        });
    });
    return app.exec();
}
