#include "recording_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

QByteArray RecordingServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QList<QByteArray> RecordingServer::Request::headerNames() const
{
    QList<QByteArray> names;
    for (const auto& pair : headers)
        names << pair.first;
    return names;
}

RecordingServer::RecordingServer()
{
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, &RecordingServer::_onConnection);
}

QString RecordingServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
}

int RecordingServer::count(const QByteArray& target) const
{
    int n = 0;
    for (const Request& request : _requests)
        n += request.target == target ? 1 : 0;
    return n;
}

void RecordingServer::_onConnection()
{
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            Request request;
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            const QList<QByteArray> first = lines.first().trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon < 0)
                    continue;
                const QByteArray name = lines[i].left(colon).trimmed();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                request.headers.append({name, value});
                if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
            }
            if (buffer->size() < headEnd + 4 + length)
                return;
            request.body = buffer->mid(headEnd + 4, length);
            buffer->clear();
            const int index = int(_requests.size());
            _requests.append(request);
            const Answer answer = _answers.value(index, _answers.last());
            const auto reply = [socket, answer] {
                QByteArray text = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n" +
                                  "Content-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body;
                socket->write(text);
                socket->disconnectFromHost();
            };
            if (_delayMs > 0)
                QTimer::singleShot(_delayMs, socket, reply);
            else
                reply();
        });
    }
}
