#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpServer>

// A loopback HTTP server that keeps every request exactly as it arrived
// (header order included) and answers each with the next scripted answer,
// or the last one again. Optionally holds its answers back for a while so
// that concurrent requests overlap.
class RecordingServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
        QList<QByteArray> headerNames() const;
    };
    struct Answer
    {
        int status = 200;
        QByteArray body = "{}";
    };

    RecordingServer();
    QString baseUrl() const;
    void script(QList<Answer> answers) { _answers = std::move(answers); }
    void setAnswerDelayMs(int ms) { _delayMs = ms; }
    const QList<Request>& requests() const { return _requests; }
    int count(const QByteArray& target) const;

private:
    void _onConnection();

    QTcpServer _server;
    QList<Answer> _answers{Answer{}};
    QList<Request> _requests;
    int _delayMs = 0;
};
