#include "app/tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "ui/zk_brand_mark.h"

bool TrayIcon::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TrayIcon::TrayIcon(QWidget* window) : QObject(window), _window(window)
{
    if (!available())
        return;
    _icon = new QSystemTrayIcon(QIcon(QPixmap::fromImage(ZkBrandMark::render(32))), this);
    _icon->setToolTip(QStringLiteral("Zentrik Bridge"));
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
