#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

QString SingleInstance::defaultName()
{
    // The home folder tells users apart on every platform without naming
    // them in a world-readable socket name.
    const QByteArray home = QDir::homePath().toUtf8();
    return QStringLiteral("zentrik-bridge-") +
           QString::fromLatin1(QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(16));
}

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), _name(std::move(name))
{
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray request = socket->readAll();
                if (request.startsWith("quit"))
                    emit quitRequested();
                else if (request.contains("raise"))
                    emit raiseRequested();
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool SingleInstance::askToQuit(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(500))
        return false;
    socket.write("quit\n");
    const bool sent = socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return sent;
}

bool SingleInstance::claim()
{
    QLocalSocket probe;
    probe.connectToServer(_name);
    if (probe.waitForConnected(500)) {
        probe.write("raise\n");
        probe.waitForBytesWritten(500);
        probe.disconnectFromServer();
        return false;
    }
    // Nobody answers: a socket file left by a crashed start is removed.
    QLocalServer::removeServer(_name);
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    return _server.listen(_name);
}
