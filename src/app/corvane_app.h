#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "ui/page_host.h"

class BridgeHomeScreen;
class TrayIcon;

// The program's window: its title and sizes, and the page host that every
// screen lives in (the one the session hooks reach).
class CorvaneApp : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize initialSize{920, 620};
    static constexpr QSize minimumWindowSize{760, 520};

    explicit CorvaneApp(const PageHost::Factory& firstScreen, QWidget* parent = nullptr);
    ~CorvaneApp() override;

    PageHost* host() const { return _host; }
    // Centred on the screen it opens on, shown and given the focus.
    void showCentred();
    // Shown again from the tray or by a second start.
    void bringToFront();
    // Ends the program: the home screen stops its bridge as it goes.
    void quit();
    // The home screen when a session runs, else nothing.
    BridgeHomeScreen* home() const;
    TrayIcon* tray() const { return _tray; }

protected:
    // While the bridge runs, closing the window hides it to the tray; where
    // there is no tray, the user is asked whether to stop the bridge.
    void closeEvent(QCloseEvent* event) override;

private:
    QCoro::Task<void> _askToStop();
    // The tray shows the state of the home screen of the moment.
    void _followHome();

    PageHost* _host;
    TrayIcon* _tray = nullptr;
    QPointer<BridgeHomeScreen> _followed;
    bool _quitting = false;
    QCoro::Task<void> _stopAndQuit();
    bool _asking = false;
};
