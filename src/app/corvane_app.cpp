#include "app/corvane_app.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

CorvaneApp::CorvaneApp(const PageHost::Factory& firstScreen, QWidget* parent)
    : QWidget(parent), _host(new PageHost)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Zentrik Bridge"));
    resize(initialSize);
    setMinimumSize(minimumWindowSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
    _host->makeRoot();
    _host->replaceAll(firstScreen);
}

CorvaneApp::~CorvaneApp() = default;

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
