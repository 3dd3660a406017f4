#include "app/corvane_app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "app/tray_icon.h"
#include "screens/home_screen.h"
#include "services/async/detach.h"
#include "services/shell/error_guard.h"
#include "ui/desktop_notifier.h"
#include "ui/dialogs.h"

CorvaneApp::CorvaneApp(const PageHost::Factory& firstScreen, QWidget* parent)
    : QWidget(parent), _host(new PageHost), _tray(new TrayIcon(this))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Zentrik Bridge"));
    resize(initialSize);
    setMinimumSize(minimumWindowSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
    _host->makeRoot();
    DesktopNotifier::use(_tray);
    connect(_host, &PageHost::pageShown, this, &CorvaneApp::_followHome);
    _host->replaceAll(firstScreen);
    connect(_tray, &TrayIcon::openRequested, this, &CorvaneApp::bringToFront);
    connect(_tray, &TrayIcon::quitRequested, this, &CorvaneApp::quit);
    connect(_tray, &TrayIcon::syncAllRequested, this, [this] {
        if (BridgeHomeScreen* running = home())
            detach(running->syncAll(), ErrorGuard::report);
    });
    connect(_tray, &TrayIcon::troubleshootRequested, this, [this] {
        bringToFront();
        if (BridgeHomeScreen* running = home(); running && _host->top() == running)
            running->openTroubleshoot();
    });
}

BridgeHomeScreen* CorvaneApp::home() const
{
    // Pages on the stack only: a home screen given up at sign-out waits
    // for its deletion as a child still.
    for (int i = 0; i < _host->count(); ++i)
        if (auto* page = qobject_cast<BridgeHomeScreen*>(_host->widget(i)))
            return page;
    return nullptr;
}

void CorvaneApp::_followHome()
{
    BridgeHomeScreen* running = home();
    if (running == _followed)
        return;
    if (_followed)
        disconnect(_followed, nullptr, this, nullptr);
    _followed = running;
    if (!running) {
        _tray->follow(TrayStatus());
        return;
    }
    connect(running, &BridgeHomeScreen::statusCardChanged, this,
            [this](const StatusCardState& card) { _tray->follow(TrayStatus::of(card)); });
    _tray->follow(TrayStatus::of(running->statusCard()));
}

void CorvaneApp::bringToFront()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void CorvaneApp::quit()
{
    if (_quitting)
        return;
    _quitting = true;
    hide();
    detach(_stopAndQuit(), ErrorGuard::report);
}

QCoro::Task<void> CorvaneApp::_stopAndQuit()
{
    QPointer<CorvaneApp> self(this);
    // Stopped (and said in the log) before the window and its pages come
    // down with the event loop.
    if (QPointer<BridgeHomeScreen> running = home())
        co_await running->stopBridge();
    if (self)
        close();
    QApplication::quit();
}

void CorvaneApp::closeEvent(QCloseEvent* event)
{
    if (_quitting || !home()) {
        event->accept();
        return;
    }
    event->ignore();
    if (_tray->shown()) {
        hide();
        _tray->noteHidden();
        return;
    }
    detach(_askToStop(), ErrorGuard::report);
}

QCoro::Task<void> CorvaneApp::_askToStop()
{
    if (_asking)
        co_return;
    _asking = true;
    QPointer<CorvaneApp> self(this);
    Dialogs::Question question;
    question.title = QStringLiteral("Stop the Bridge?");
    question.text =
        QStringLiteral("Your books stop reaching the phone, and entries made there wait, until the Bridge "
                       "is opened again.");
    question.confirmLabel = QStringLiteral("Stop the Bridge");
    question.cancelLabel = QStringLiteral("Keep running");
    question.destructive = true;
    const bool stop = co_await Dialogs::instance().ask(self, question);
    if (!self)
        co_return;
    _asking = false;
    if (stop)
        quit();
}

CorvaneApp::~CorvaneApp()
{
    if (&DesktopNotifier::instance() == _tray)
        DesktopNotifier::use(nullptr);
}

void CorvaneApp::showCentred()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    show();
    raise();
    activateWindow();
}
