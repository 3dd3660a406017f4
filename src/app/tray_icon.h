#pragma once

#include <QObject>
#include <QPointer>

class QSystemTrayIcon;
class QWidget;

// The bridge in the system tray while its window is hidden: open it, sync
// everything now, troubleshoot, quit. Only where the desktop has a tray.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(QWidget* window);

    static bool available();
    bool shown() const { return _icon != nullptr; }
    // Says once that the bridge keeps running in the tray.
    void noteHidden();

signals:
    void openRequested();
    void syncAllRequested();
    void troubleshootRequested();
    void quitRequested();

private:
    QPointer<QWidget> _window;
    QSystemTrayIcon* _icon = nullptr;
    bool _noted = false;
};
