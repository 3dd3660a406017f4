#include "support/services/fake_http_peer.h"

#include <memory>

#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

QByteArray FakeHttpPeer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QList<QByteArray> FakeHttpPeer::Request::headerNames() const
{
    QList<QByteArray> names;
    for (const auto& pair : headers)
        names << pair.first;
    return names;
}

FakeHttpPeer::FakeHttpPeer()
{
    _age.start();
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, &FakeHttpPeer::_onConnection);
}

QString FakeHttpPeer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
}

QUrl FakeHttpPeer::url(const QString& path) const
{
    return QUrl(baseUrl() + path);
}

void FakeHttpPeer::clear()
{
    _rules.clear();
    _requests.clear();
    _received.clear();
}

QList<QByteArray> FakeHttpPeer::bodies() const
{
    QList<QByteArray> found;
    for (const Request& request : _requests)
        found.append(request.body);
    return found;
}

QList<QByteArray> FakeHttpPeer::bodiesHolding(const QByteArray& match) const
{
    QList<QByteArray> found;
    for (const Request& request : _requests)
        if (request.body.contains(match))
            found.append(request.body);
    return found;
}

int FakeHttpPeer::count(const QByteArray& target) const
{
    int n = 0;
    for (const Request& request : _requests)
        n += request.target == target ? 1 : 0;
    return n;
}

FakeHttpPeer::Answer FakeHttpPeer::_answerFor(const Request& request) const
{
    for (const auto& [match, answer] : _rules)
        if (request.body.contains(match))
            return answer;
    const qsizetype index = _requests.size() - 1;
    return _answers.value(index, _answers.last());
}

void FakeHttpPeer::_onConnection()
{
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        auto playing = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, playing] {
            const QByteArray bytes = socket->readAll();
            _received += bytes;
            if (*playing)
                return;
            buffer->append(bytes);
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            if (!_raw.isEmpty()) {
                *playing = true;
                _play(socket, 0);
                return;
            }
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
            request.arrivedMs = _age.elapsed();
            buffer->clear();
            _requests.append(request);
            const Answer answer = _answerFor(request);
            const auto reply = [socket, answer] {
                socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: " +
                              answer.contentType + "\r\nConnection: close\r\nContent-Length: " +
                              QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body);
                socket->disconnectFromHost();
            };
            if (_delayMs > 0)
                QTimer::singleShot(_delayMs, socket, reply);
            else
                reply();
        });
    }
}

void FakeHttpPeer::_play(QTcpSocket* socket, qsizetype index)
{
    if (index >= _raw.size())
        return;
    QTimer::singleShot(_raw[index].first, socket, [this, socket, index] {
        const QByteArray& piece = _raw[index].second;
        if (piece == "CLOSE") {
            socket->disconnectFromHost();
            return;
        }
        if (piece == "RESET") {
            // A zero linger makes the close send a reset instead of a FIN.
            const linger abortive{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            socket->abort();
            return;
        }
        if (piece == "HANG")
            return;
        socket->write(piece);
        socket->flush();
        _play(socket, index + 1);
    });
}
