/*
 * Serves a loopback HTTP endpoint on a port the system picks. Each connection's bytes collect
 * until the headers and Content-Length bytes of body have arrived. The body is then recorded and
 * answered by the first rule, in insertion order, whose match occurs in it, or by a 200 "Unknown
 * Request" answer when none matches, and the connection is closed. Rules and recorded bodies last
 * until clear is called.
 */
#include "scripted_tally.h"

#include <QTcpSocket>
#include <memory>

ScriptedTally::ScriptedTally()
{
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, &ScriptedTally::_onConnection);
}

QString ScriptedTally::endpoint() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
}

void ScriptedTally::answer(const QByteArray& match, const QByteArray& body, int status)
{
    _rules.append(Rule{match, status, body});
}

void ScriptedTally::clear()
{
    _rules.clear();
    _requests.clear();
}

QList<QByteArray> ScriptedTally::requestsHolding(const QByteArray& match) const
{
    QList<QByteArray> found;
    for (const QByteArray& request : _requests) {
        if (request.contains(match))
            found.append(request);
    }
    return found;
}

void ScriptedTally::_onConnection()
{
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        // Each connection gets its own buffer, shared with the read handler so that partial reads
        // are kept between readyRead calls.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            // Without a Content-Length header, the body counts as empty.
            qsizetype length = 0;
            for (const QByteArray& line : buffer->left(headEnd).split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 &&
                    line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = line.mid(colon + 1).trimmed().toLongLong();
            }
            // Adding 4 skips the blank line that ends the headers. With the headers ending at byte
            // 100 and a length of 50, the handler waits until 154 bytes are buffered.
            if (buffer->size() < headEnd + 4 + length)
                return;
            const QByteArray body = buffer->mid(headEnd + 4, length);
            buffer->clear();
            _requests.append(body);
            Rule chosen{QByteArray(), 200, "<RESPONSE>Unknown Request, cannot be processed</RESPONSE>"};
            for (const Rule& rule : _rules) {
                if (body.contains(rule.match)) {
                    chosen = rule;
                    break;
                }
            }
            socket->write(
                "HTTP/1.1 " + QByteArray::number(chosen.status) +
                " X\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(chosen.body.size()) + "\r\n\r\n" + chosen.body);
            // The Connection: close header and the disconnect make each connection carry one
            // request, and the disconnected signal then deletes the socket.
            socket->disconnectFromHost();
        });
    }
}
