#pragma once

#include "services/http_request.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

// One request in flight with its own network access manager, so nothing is
// pooled or silently re-sent between requests. Owns the timers that bound the
// connection and the wait for the answer's head, and buffers the body as it
// arrives (reading everything at the end costs double the memory).
class HttpExchange : public QObject
{
    Q_OBJECT
public:
    explicit HttpExchange(const HttpRequest& request);
    ~HttpExchange() override;

    bool headReceived() const { return _headReceived; }
    bool isFinished() const { return _finished; }
    int status() const;
    HttpHeaders headers() const;

    // The body received so far, handed over (the exchange keeps no copy).
    QByteArray takeBuffered();

    // Throws HttpError when the exchange ended in a transport failure.
    void throwIfFailed() const;

    void close();

Q_SIGNALS:
    void headArrived();
    void dataArrived();
    void finished();

private:
    void _onTimeout(const char* what, std::chrono::milliseconds limit);
    void _onFinished();

    std::unique_ptr<QNetworkAccessManager> _manager;
    QPointer<QNetworkReply> _reply;
    QTimer _connectTimer;
    QTimer _headTimer;
    QByteArray _buffer;
    QString _timeoutText;
    bool _headReceived = false;
    bool _finished = false;
    bool _closedByUs = false;
    bool _failed = false;
    bool _failedAfterHead = false;
    QString _errorText;
    QNetworkReply::NetworkError _error = QNetworkReply::NoError;
};
