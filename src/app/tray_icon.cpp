#include "app/tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "ui/zk_brand_mark.h"

bool TrayIcon::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QIcon TrayIcon::iconOf(TrayStatus::Kind kind)
{
    ZkBrandMark::Badge badge = ZkBrandMark::Badge::none;
    switch (kind) {
    case TrayStatus::Kind::plain:
        break;
    case TrayStatus::Kind::working:
        badge = ZkBrandMark::Badge::tick;
        break;
    case TrayStatus::Kind::copying:
        badge = ZkBrandMark::Badge::turning;
        break;
    case TrayStatus::Kind::attention:
        badge = ZkBrandMark::Badge::alert;
        break;
    }
    // Trays ask for 16 px at 100 % and 32 px on high-density screens.
    QIcon icon;
    for (int size : {16, 32})
        icon.addPixmap(QPixmap::fromImage(ZkBrandMark::render(size, badge)));
    return icon;
}

TrayIcon::TrayIcon(QWidget* window) : QObject(window), _window(window)
{
    if (!available())
        return;
    _icon = new QSystemTrayIcon(iconOf(_status.kind), this);
    _icon->setToolTip(_status.toolTip);
    auto* menu = new QMenu(window);
    connect(menu->addAction(QStringLiteral("Open Zentrik Bridge")), &QAction::triggered, this,
            &TrayIcon::openRequested);
    connect(menu->addAction(QStringLiteral("Sync all now")), &QAction::triggered, this,
            &TrayIcon::syncAllRequested);
    connect(menu->addAction(QStringLiteral("Troubleshoot")), &QAction::triggered, this,
            &TrayIcon::troubleshootRequested);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Quit")), &QAction::triggered, this, &TrayIcon::quitRequested);
    _icon->setContextMenu(menu);
    connect(_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit openRequested();
    });
    _icon->show();
}

void TrayIcon::follow(const TrayStatus& status)
{
    if (status == _status)
        return;
    const bool newIcon = status.kind != _status.kind;
    _status = status;
    if (!_icon)
        return;
    // The home screen redraws every 30 s: the tray redraws on a change only.
    if (newIcon)
        _icon->setIcon(iconOf(status.kind));
    _icon->setToolTip(status.toolTip);
}

void TrayIcon::notify(const QString& title, const QString& text)
{
    if (_icon)
        _icon->showMessage(title, text, QSystemTrayIcon::Warning, 10000);
    if (!_icon || (_window && _window->isVisible()))
        DesktopNotifier::notify(title, text);
}

void TrayIcon::noteHidden()
{
    if (!_icon || _noted)
        return;
    _noted = true;
    _icon->showMessage(
        QStringLiteral("Zentrik Bridge is still running"),
        QStringLiteral("It keeps your books in step from the tray. Quit it from the tray menu."),
        QSystemTrayIcon::Information, 6000);
}
