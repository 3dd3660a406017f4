#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrl>

// The one hand-written HTTP peer of the tests: a loopback server that keeps
// every request exactly as it arrived (header order included) and answers
// it, or plays raw bytes at it.
//
// An answer is chosen by the first rule whose text occurs in the request's
// body; else the next scripted answer is taken (the last one repeats). A raw
// script, once set, replaces answering: after a request's head arrives, each
// piece is written after its wait in milliseconds; the piece "CLOSE" closes
// the connection, "RESET" aborts it with a reset (as a crashing peer does),
// "HANG" keeps it open and silent.
class FakeHttpPeer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        qint64 arrivedMs = 0; // since the peer was made, when the whole request had arrived
        QByteArray header(const QByteArray& name) const;
        QList<QByteArray> headerNames() const;
    };
    struct Answer
    {
        int status = 200;
        QByteArray body = "{}";
        QByteArray contentType = "application/json";
    };
    using RawScript = QList<QPair<int, QByteArray>>;

    FakeHttpPeer();

    // http://127.0.0.1:PORT, and the same with a path.
    QString baseUrl() const;
    QUrl url(const QString& path = QStringLiteral("/")) const;

    void script(QList<Answer> answers) { _answers = std::move(answers); }
    void answerHolding(const QByteArray& match, Answer answer) { _rules.append({match, std::move(answer)}); }
    void playRaw(RawScript script) { _raw = std::move(script); }
    void setAnswerDelayMs(int ms) { _delayMs = ms; }
    // Forgets the rules and the requests.
    void clear();

    const QList<Request>& requests() const { return _requests; }
    QList<QByteArray> bodies() const;
    QList<QByteArray> bodiesHolding(const QByteArray& match) const;
    int count(const QByteArray& target) const;
    // Every byte received, as it came (raw mode keeps reading after the head).
    const QByteArray& received() const { return _received; }

private:
    void _onConnection();
    void _play(class QTcpSocket* socket, qsizetype index);
    Answer _answerFor(const Request& request) const;

    QTcpServer _server;
    QList<QPair<QByteArray, Answer>> _rules;
    QList<Answer> _answers{Answer{}};
    RawScript _raw;
    QList<Request> _requests;
    QByteArray _received;
    int _delayMs = 0;
    QElapsedTimer _age;
};
