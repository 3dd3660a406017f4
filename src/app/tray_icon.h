#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

#include "app/tray_status.h"
#include "ui/desktop_notifier.h"

class QSystemTrayIcon;
class QWidget;

// The bridge in the system tray while its window is hidden: its state at a
// glance, open it, sync everything now, troubleshoot, quit; and the
// desktop notifications. Only where the desktop has a tray: elsewhere it
// keeps the state and the notes go to the window's toast.
class TrayIcon : public QObject, public DesktopNotifier
{
    Q_OBJECT

public:
    explicit TrayIcon(QWidget* window);

    static bool available();
    bool shown() const { return _icon != nullptr; }
    // Says once that the bridge keeps running in the tray.
    void noteHidden();

    void follow(const TrayStatus& status);
    TrayStatus status() const { return _status; }
    static QIcon iconOf(TrayStatus::Kind kind);

    void notify(const QString& title, const QString& text) override;

signals:
    void openRequested();
    void syncAllRequested();
    void troubleshootRequested();
    void quitRequested();

private:
    QPointer<QWidget> _window;
    QSystemTrayIcon* _icon = nullptr;
    TrayStatus _status;
    bool _noted = false;
};
