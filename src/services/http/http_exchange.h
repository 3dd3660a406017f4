#pragma once

#include <memory>

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

#include "services/http/http_request.h"

class CurlEventLoop;

// One HTTP/1.1 request on its own connection, through libcurl: a parser
// fuzzed upstream rather than our own. Not QNetworkAccessManager, because
// that one silently sends a request again when a connection closes before
// the answer, and a TallyPrime import must never be posted twice; curl is
// told never to reuse a connection, so it has none to retry on.
//
// The limits are ours, on Qt timers: the connection (curl's own), the wait
// for the answer's head once the request is out, a standstill while the
// request's body goes out or the answer's body comes in, and the size of
// the body held. The body is buffered as it arrives.
class HttpExchange : public QObject
{
    Q_OBJECT
public:
    // Whole: the answer is held until it has ended, up to the request's
    // cap. Stream: read as it arrives; while the reader has readAhead bytes
    // unread, the transfer waits (and with it the peer), so a slow reader
    // neither fails nor holds more.
    enum class Mode { Whole, Stream };
    static constexpr qint64 readAhead = qint64(4) << 20;

    explicit HttpExchange(const HttpRequest& request, Mode mode = Mode::Whole);
    ~HttpExchange() override;

    bool headReceived() const { return _headComplete; }
    bool isFinished() const { return _phase == Phase::Done; }
    int status() const { return _status; }
    HttpHeaders headers() const { return _headers; }

    // The body received so far, handed over (the exchange keeps no copy).
    QByteArray takeBuffered();
    qint64 maxBodyBytes() const { return _request.maxBodyBytes; }

    // Throws HttpError when the exchange ended in a transport failure.
    void throwIfFailed() const;

    void close();

    // The most every head of one answer may take together, interim heads
    // included.
    static constexpr qint64 maxHeadBytes = 256 * 1024;

Q_SIGNALS:
    void headArrived();
    void dataArrived();
    void finished();

private:
    enum class Phase { Connecting, Sending, Head, Body, Done };
    enum class Failure { None, Timeout, Connection, Other };

    static size_t _onHeaderLine(char* data, size_t size, size_t count, void* self);
    static size_t _onBody(char* data, size_t size, size_t count, void* self);
    static size_t _onUpload(char* buffer, size_t size, size_t count, void* self);
    static int _onConnected(void* self, char*, char*, int, int);

    bool _configure();
    void _awaitHead();
    void _restartStallTimer();
    void _settle();
    void _judge(CURLcode result);
    // From inside curl: remembered, and the transfer is then refused.
    void _record(Failure failure, const QString& text);
    // From the event loop: ends the transfer at once.
    void _fail(Failure failure, const QString& text);
    void _finish();

    HttpRequest _request;
    Mode _mode;
    bool _paused = false; // by us, until the reader takes what is buffered
    CURL* _easy = nullptr;
    curl_slist* _headerList = nullptr;
    std::unique_ptr<CurlEventLoop> _loop;
    char _curlError[CURL_ERROR_SIZE] = {};
    QTimer _headTimer;
    QTimer _stallTimer;
    Phase _phase = Phase::Connecting;
    Failure _failure = Failure::None;
    QString _errorText;
    bool _recorded = false;

    QList<QByteArray> _pieces; // the body, as sent
    qint64 _bodySize = 0;
    qsizetype _piece = 0;    // the piece being sent
    qint64 _pieceOffset = 0; // within it
    qint64 _uploaded = 0;
    qint64 _headBytes = 0;
    bool _headComplete = false;
    bool _headPending = false;
    bool _dataPending = false;
    int _status = 0;
    HttpHeaders _headers;
    QByteArray _buffer;
};
