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
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include "app/corvane_app.h"
#include "app/guarded_application.h"
#include "core/cloud/sign_in_answer.h"
#include "screens/company_row.h"
#include "screens/company_setup_screen.h"
#include "screens/home_screen.h"
#include "screens/login_screen.h"
#include "screens/status_card.h"
#include "screens/tally_check_screen.h"
#include "services/async/detach.h"
#include "services/cloud/api_service.h"
#include "services/cloud/sign_in_store.h"
#include "services/http/http_client.h"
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

// The window as the screen shows it, with the menus and dialogs open over it.
void saveScreen(QWidget* window, const QString& name)
{
    const QRect area = window->frameGeometry();
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString file = outDir.filePath(name + QStringLiteral(".png"));
    if (!shot.save(file)) {
        std::fprintf(stderr, "zk-screenshots: cannot write %s\n", qPrintable(file));
        ++failures;
        return;
    }
    std::printf("%s\n", qPrintable(file));
}

// Closes a window without the question a running bridge asks.
void closeWindow(CorvaneApp* window)
{
    window->host()->replaceAll([] { return new QWidget; });
    window->close();
    window->deleteLater();
}

// cloud-sim's operator interface (faults, its clock).
QCoro::Task<void> cloudAdmin(QByteArray method, QString path, QByteArray body = {})
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(AppSettings::instance().apiBaseUrl() + path);
    if (!body.isEmpty()) {
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.body = body;
    }
    const HttpResponse answer = co_await HttpClient::send(request);
    if (answer.status < 200 || answer.status >= 300) {
        std::fprintf(stderr, "zk-screenshots: cloud-sim %s answered %d\n", qPrintable(path), answer.status);
        ++failures;
    }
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

// Signs in as the program would on a PC; the bridge id.
QCoro::Task<QString> signInAs(QString fingerprint, QString machineName)
{
    const QString phone = QString::fromLocal8Bit(qgetenv("ZK_SHOT_PHONE"));
    const QString otp = QString::fromLocal8Bit(qgetenv("ZK_SHOT_OTP"));
    co_await ApiService::otpRequest(phone);
    const std::optional<QString> none;
    const std::optional<QString> device = fingerprint;
    const std::optional<QString> machine = machineName;
    const ApiService::Json verified =
        co_await ApiService::otpVerifyBridge(phone, otp, none, none, device, machine);
    co_return co_await SignInStore::keep(SignInAnswer::read(verified));
}

// Two other PCs of the account with their own companies: the warehouse's
// bridge stopped a quarter of an hour ago, the back office's runs.
QCoro::Task<void> otherPcs()
{
    struct Pc
    {
        QString fingerprint;
        QString machine;
        QStringList companies;
    };
    const QList<Pc> pcs = {
        {QStringLiteral("warehouse-pc"),
         QStringLiteral("Warehouse PC"),
         {QStringLiteral("Mehta Steel Works")}},
        {QStringLiteral("back-office-pc"),
         QStringLiteral("Back Office PC"),
         {QStringLiteral("Gupta Paints"), QStringLiteral("Gupta Hardware (Jaipur)")}},
    };
    // The warehouse's heartbeat and sync come a quarter of an hour back.
    co_await cloudAdmin("POST", QStringLiteral("/__admin/clock"), R"({"offset_seconds": -900})");
    for (const Pc& pc : pcs) {
        co_await signInAs(pc.fingerprint, pc.machine);
        const QStringList none;
        co_await ApiService::heartbeat(pc.companies, pc.companies, pc.machine, true, none);
        for (const QString& company : pc.companies)
            co_await ApiService::updateCheckpoint(company, QStringLiteral("ledgers"), 120, 120);
        if (pc.fingerprint == QLatin1String("warehouse-pc"))
            co_await cloudAdmin("POST", QStringLiteral("/__admin/clock"), R"({"offset_seconds": 0})");
    }
}

// A home window of its own, once its first report is in.
QCoro::Task<CorvaneApp*> openHome(QString bridgeId, QString machine, QSize size = CorvaneApp::initialSize)
{
    CorvaneApp* window =
        openWindow([bridgeId, machine] { return new BridgeHomeScreen(bridgeId, machine, false); }, size);
    auto* home = find<BridgeHomeScreen>(window, "homeScreen");
    check(co_await until([home] { return home->ready(); }), "a ready home screen");
    co_return window;
}

QString cardTitle(QWidget* window)
{
    auto* card = window->findChild<StatusCard*>(QStringLiteral("statusCard"));
    return card ? card->title() : QString();
}

// Names the PC and turns on all open companies but the last, then shows
// home through the first sync and in each of its other states.
QCoro::Task<void> homeShots()
{
    useTally("ZK_SHOT_TALLY_ADDON");
    co_await otherPcs();
    const QString machine = QStringLiteral("Front Office PC");
    const QString bridgeId = co_await signInAs(QStringLiteral("screenshots-pc"), machine);
    Preferences::instance().set(QStringLiteral("pc_name"), machine);
    TallyService tally(AppSettings::instance().tallyUrl());
    QStringList on;
    for (const TallyCompanyInfo& company : co_await tally.fetchAllCompanies())
        if (company.isOpen)
            on << company.name;
    if (!on.isEmpty())
        on.removeLast();
    co_await SyncSelection::instance().setAll(on);

    CorvaneApp* window =
        openWindow([bridgeId, machine] { return new BridgeHomeScreen(bridgeId, machine, true); });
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
    window->host()->pop();
    co_await pause(300);

    // The menu runs its own event loop: it is opened from the loop, and
    // this shot is taken while it shows.
    if (auto* more = find<QAbstractButton>(window, "moreButton")) {
        QTimer::singleShot(0, more, &QAbstractButton::click);
        co_await pause(700);
        saveScreen(window, QStringLiteral("12-home-more-menu"));
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
        co_await pause(300);
    }

    if (auto* section = find<QWidget>(window, "elsewhereSection")) {
        if (auto* scroll = window->findChild<QScrollArea*>())
            scroll->ensureWidgetVisible(section, 0, 24);
        co_await pause(300);
        save(window, QStringLiteral("13-home-other-pcs"));
    }

    window->resize(540, 700);
    co_await pause(600);
    if (auto* scroll = window->findChild<QScrollArea*>())
        scroll->ensureVisible(0, 0);
    co_await pause(300);
    save(window, QStringLiteral("14-home-narrow"));
    closeWindow(window);
    co_await pause(300);

    // A company whose sync could not read where the cloud's copy stands.
    co_await cloudAdmin("POST", QStringLiteral("/__admin/faults"),
                        R"({"path": "/api/sync/checkpoint", "method": "GET", "status": 500, "times": 1})");
    window = co_await openHome(bridgeId, machine);
    CompanyRow* row = nullptr;
    check(co_await until([window, &row] {
              row = window->findChild<CompanyRow*>(QStringLiteral("companyRow"));
              return row && !row->name().isEmpty();
          }),
          "the company rows");
    if (auto* sync = row ? row->findChild<QAbstractButton*>(QStringLiteral("syncButton")) : nullptr) {
        check(co_await until([sync] { return sync->isEnabled(); }), "a live sync button");
        sync->click();
        check(co_await until([row] { return row->statusText() == QLatin1String("Last sync didn't finish"); }),
              "the failed sync");
    }
    co_await pause(500);
    save(window, QStringLiteral("15-home-failed-company"));
    closeWindow(window);

    useTally("ZK_SHOT_TALLY_CLOSED");
    window = co_await openHome(bridgeId, machine);
    check(co_await until([window] { return cardTitle(window) == QLatin1String("TallyPrime is closed"); }),
          "TallyPrime closed");
    co_await pause(500);
    save(window, QStringLiteral("16-home-tally-closed"));
    closeWindow(window);
    useTally("ZK_SHOT_TALLY_ADDON");

    co_await cloudAdmin("POST", QStringLiteral("/__admin/faults"),
                        R"({"faults": [{"path": "/api/realtime/*", "status": 503},
                                       {"path": "/api/relay/stream", "status": 503}]})");
    window = co_await openHome(bridgeId, machine);
    check(co_await until([window] { return cardTitle(window) == QLatin1String("Can't reach Zentrik"); }),
          "live updates off");
    co_await pause(2500);
    save(window, QStringLiteral("17-home-relay-off"));
    closeWindow(window);
    co_await cloudAdmin("DELETE", QStringLiteral("/__admin/faults"));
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
