#include "services/http/http_exchange.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QHostAddress>
#include <QPointer>

#include "platform/system_proxy.h"
#include "services/http/curl_event_loop.h"
#include "services/http/http_error.h"

namespace {
bool hasHeader(const HttpHeaders& headers, const QByteArray& name)
{
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString secondsText(std::chrono::milliseconds limit)
{
    return QString::number(double(limit.count()) / 1000.0);
}

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The system's description of a socket error. A reset and a refusal read
// the same on every system, as callers look for "Connection reset" (Windows
// reports its own socket codes, WSAECONNRESET and WSAECONNREFUSED).
QString systemErrorText(CURL* easy)
{
    long osError = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
    if (osError == ECONNRESET || osError == 10054)
        return QStringLiteral("Connection reset by peer");
    if (osError == ECONNREFUSED || osError == 10061)
        return QStringLiteral("Connection refused");
    return osError != 0 ? qt_error_string(int(osError)) : QString();
}
} // namespace

HttpExchange::HttpExchange(const HttpRequest& request, Mode mode) : _request(request), _mode(mode)
{
    // Shared with the request, not copied.
    for (const QByteArray& piece : QList<QByteArray>{_request.body} + _request.bodyPieces) {
        if (!piece.isEmpty()) {
            _pieces.append(piece);
            _bodySize += piece.size();
        }
    }
    _headTimer.setSingleShot(true);
    _headTimer.setTimerType(Qt::PreciseTimer);
    _stallTimer.setSingleShot(true);
    _stallTimer.setTimerType(Qt::PreciseTimer);
    connect(&_headTimer, &QTimer::timeout, this, [this] {
        _fail(Failure::Timeout,
              QStringLiteral("No answer within %1 s").arg(secondsText(_request.headersTimeout)));
    });
    connect(&_stallTimer, &QTimer::timeout, this, [this] {
        const QString seconds = secondsText(_request.stallTimeout);
        if (_phase == Phase::Body)
            _fail(Failure::Other, QStringLiteral("No data for %1 s while the answer arrived").arg(seconds));
        else
            _fail(Failure::Timeout, QStringLiteral("No progress sending the request for %1 s").arg(seconds));
    });

    const QUrl& url = _request.url;
    const bool secure = url.scheme() == QLatin1String("https");
    if (!url.isValid() || (!secure && url.scheme() != QLatin1String("http")) || url.host().isEmpty()) {
        _phase = Phase::Done;
        _failure = Failure::Other;
        _errorText = QStringLiteral("Invalid address: %1").arg(url.toString());
        return;
    }
    _easy = curl_easy_init();
    if (!_easy || !_configure()) {
        _phase = Phase::Done;
        _failure = Failure::Other;
        _errorText = QStringLiteral("Could not prepare the request to %1").arg(url.toString());
        return;
    }
    _loop = std::make_unique<CurlEventLoop>();
    _loop->start(_easy, [this] { _settle(); });
}

HttpExchange::~HttpExchange()
{
    _loop.reset();
    if (_easy)
        curl_easy_cleanup(_easy);
    curl_slist_free_all(_headerList);
}

bool HttpExchange::_configure()
{
    const HttpRequest& request = _request;
    const QByteArray address = request.url.toEncoded(QUrl::RemoveFragment);
    const bool sendsBody = _bodySize > 0 || request.method == "POST" || request.method == "PUT";

    for (const auto& [name, value] : request.headers)
        // "Name:" alone would tell curl to leave the header out.
        _headerList =
            curl_slist_append(_headerList, (value.isEmpty() ? name + ';' : name + ": " + value).constData());
    // Nothing of curl's own beyond Host and the length: the request looks
    // the same whoever sends it.
    if (!hasHeader(request.headers, "Accept"))
        _headerList = curl_slist_append(_headerList, "Accept:");
    if (sendsBody && !hasHeader(request.headers, "Content-Type"))
        _headerList = curl_slist_append(_headerList, "Content-Type:");
    _headerList = curl_slist_append(_headerList, "Expect:");
    _headerList = curl_slist_append(_headerList, "Connection: close");

    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(_easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, address.constData());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_PATH_AS_IS, 1L);
    set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_NOSIGNAL, 1L);
    // One connection per request, never reused: curl re-sends a request
    // only on a reused connection that died, so a POST goes out once.
    set(CURLOPT_FORBID_REUSE, 1L);
    set(CURLOPT_FRESH_CONNECT, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, long(std::max<qint64>(1, request.connectTimeout.count())));
    set(CURLOPT_HTTPHEADER, _headerList);
    set(CURLOPT_ERRORBUFFER, _curlError);
    set(CURLOPT_BUFFERSIZE, 256L * 1024);
    set(CURLOPT_HEADERFUNCTION, &HttpExchange::_onHeaderLine);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &HttpExchange::_onBody);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_PREREQFUNCTION, &HttpExchange::_onConnected);
    set(CURLOPT_PREREQDATA, this);
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    // An empty proxy turns curl's own reading of the environment off: the
    // choice is made once, here, the same way on every platform.
    QByteArray proxy;
    if (request.useSystemProxy && !isLoopback(request.url.host()))
        proxy = SystemProxy::forUrl(request.url).toUtf8();
    set(CURLOPT_PROXY, proxy.constData());
    set(CURLOPT_NOPROXY, "");

    if (sendsBody) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(_bodySize));
        set(CURLOPT_READFUNCTION, &HttpExchange::_onUpload);
        set(CURLOPT_READDATA, this);
        if (request.method != "POST")
            set(CURLOPT_CUSTOMREQUEST, request.method.constData());
    } else if (request.method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (request.method == "GET") {
        set(CURLOPT_HTTPGET, 1L);
    } else {
        set(CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    return ok;
}

QByteArray HttpExchange::takeBuffered()
{
    QByteArray taken = std::exchange(_buffer, QByteArray());
    if (_paused && _phase != Phase::Done) {
        // curl hands over what it held back at once (into the fresh buffer)
        // and goes on reading at its next round.
        _paused = false;
        _restartStallTimer();
        curl_easy_pause(_easy, CURLPAUSE_CONT);
    }
    return taken;
}

int HttpExchange::_onConnected(void* self, char*, char*, int, int)
{
    auto* exchange = static_cast<HttpExchange*>(self);
    if (exchange->_phase == Phase::Connecting) {
        exchange->_phase = Phase::Sending;
        if (exchange->_bodySize == 0)
            exchange->_awaitHead();
        else
            exchange->_restartStallTimer();
    }
    return CURL_PREREQFUNC_OK;
}

size_t HttpExchange::_onUpload(char* buffer, size_t size, size_t count, void* self)
{
    auto* exchange = static_cast<HttpExchange*>(self);
    const qint64 room = qint64(size * count);
    qint64 take = 0;
    // Straight from the pieces, one after another: the body is never
    // joined into one block.
    while (take < room && exchange->_piece < exchange->_pieces.size()) {
        const QByteArray& piece = exchange->_pieces.at(exchange->_piece);
        const qint64 part = std::min<qint64>(room - take, piece.size() - exchange->_pieceOffset);
        std::memcpy(buffer + take, piece.constData() + exchange->_pieceOffset, size_t(part));
        take += part;
        exchange->_pieceOffset += part;
        if (exchange->_pieceOffset == piece.size()) {
            ++exchange->_piece;
            exchange->_pieceOffset = 0;
        }
    }
    exchange->_uploaded += take;
    // curl asks for more as the peer takes what it had: each call is
    // progress. Once the last byte is handed over, the wait for the answer
    // begins.
    if (exchange->_phase == Phase::Sending) {
        if (exchange->_uploaded >= exchange->_bodySize)
            exchange->_awaitHead();
        else
            exchange->_restartStallTimer();
    }
    return size_t(take);
}

size_t HttpExchange::_onHeaderLine(char* data, size_t size, size_t count, void* self)
{
    auto* exchange = static_cast<HttpExchange*>(self);
    const size_t length = size * count;
    if (exchange->_phase == Phase::Done)
        return 0;
    exchange->_headBytes += qint64(length);
    if (exchange->_headBytes > maxHeadBytes) {
        exchange->_record(Failure::Other, QStringLiteral("The answer's head is too large"));
        return 0;
    }
    // The answer may begin before the whole request is out (an early
    // refusal): its head is then bounded from here.
    if (exchange->_phase == Phase::Connecting || exchange->_phase == Phase::Sending)
        exchange->_awaitHead();
    const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new head: an interim one (100 Continue) is forgotten.
        const QList<QByteArray> parts = line.split(' ');
        exchange->_status = parts.size() >= 2 ? parts.at(1).toInt() : 0;
        exchange->_headers.clear();
        return length;
    }
    if (line.isEmpty()) {
        if (exchange->_status >= 200 && exchange->_phase == Phase::Head) {
            exchange->_headComplete = true;
            exchange->_headPending = true;
            exchange->_phase = Phase::Body;
            exchange->_headTimer.stop();
            exchange->_restartStallTimer();
        }
        return length;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        exchange->_headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return length;
}

size_t HttpExchange::_onBody(char* data, size_t size, size_t count, void* self)
{
    auto* exchange = static_cast<HttpExchange*>(self);
    const qsizetype length = qsizetype(size * count);
    if (exchange->_phase == Phase::Done)
        return 0;
    if (exchange->_mode == Mode::Stream) {
        if (!exchange->_buffer.isEmpty() &&
            exchange->_buffer.size() + length > std::min(readAhead, exchange->_request.maxBodyBytes)) {
            // curl keeps this piece and offers it again once unpaused; a
            // reader that is merely slow is no standstill of the peer.
            exchange->_paused = true;
            exchange->_stallTimer.stop();
            return CURL_WRITEFUNC_PAUSE;
        }
    } else if (exchange->_buffer.size() + length > exchange->_request.maxBodyBytes) {
        exchange->_record(
            Failure::Other,
            QStringLiteral("The answer is larger than %1 bytes").arg(exchange->_request.maxBodyBytes));
        return 0;
    }
    // Grown here, by doubling: QByteArray::append() makes a new block and
    // copies into it, holding a large answer twice for a moment, where
    // reserve() lets the allocator grow the block in place.
    QByteArray& buffer = exchange->_buffer;
    if (buffer.size() + length > buffer.capacity())
        buffer.reserve(std::max<qsizetype>(buffer.capacity() * 2, buffer.size() + length));
    buffer.append(data, length);
    exchange->_dataPending = true;
    exchange->_restartStallTimer();
    return size_t(length);
}

void HttpExchange::_awaitHead()
{
    _phase = Phase::Head;
    _stallTimer.stop();
    _headTimer.start(_request.headersTimeout);
}

void HttpExchange::_restartStallTimer()
{
    if (_request.stallTimeout.count() > 0)
        _stallTimer.start(_request.stallTimeout);
}

void HttpExchange::_record(Failure failure, const QString& text)
{
    if (_recorded)
        return;
    _recorded = true;
    _failure = failure;
    _errorText = text;
}

void HttpExchange::_settle()
{
    QPointer<HttpExchange> self(this);
    if (const auto result = _loop->result())
        _judge(*result);
    if (_headPending) {
        _headPending = false;
        Q_EMIT headArrived();
        if (!self)
            return;
    }
    if (_dataPending && _phase != Phase::Done) {
        _dataPending = false;
        Q_EMIT dataArrived();
        if (!self)
            return;
    }
    if (_loop->result())
        _finish();
}

void HttpExchange::_judge(CURLcode result)
{
    if (_recorded || result == CURLE_OK)
        return;
    const QString curlText =
        QString::fromUtf8(_curlError[0] ? _curlError : curl_easy_strerror(result)).trimmed();
    const QString systemText = systemErrorText(_easy);
    const bool answering = _headComplete;
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        // The only limit curl keeps itself.
        _record(Failure::Timeout,
                QStringLiteral("Connection timed out after %1 s").arg(secondsText(_request.connectTimeout)));
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        _record(Failure::Connection, systemText.isEmpty() ? curlText : systemText);
        break;
    case CURLE_GOT_NOTHING:
        _record(Failure::Connection, QStringLiteral("Connection closed before the answer"));
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        // A reset keeps its name ("Connection reset by peer"): a reset
        // export is tried again, a truncated one is not.
        _record(answering ? Failure::Other : Failure::Connection,
                systemText.isEmpty() ? curlText : systemText);
        break;
    case CURLE_PARTIAL_FILE:
        _record(Failure::Other, QStringLiteral("Connection closed before the whole answer arrived"));
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
        _record(Failure::Other, QStringLiteral("Malformed answer from the server"));
        break;
    default:
        _record(Failure::Other, curlText);
        break;
    }
}

void HttpExchange::_fail(Failure failure, const QString& text)
{
    if (_phase == Phase::Done)
        return;
    _record(failure, text);
    _finish();
}

void HttpExchange::_finish()
{
    if (_phase == Phase::Done)
        return;
    _headTimer.stop();
    _stallTimer.stop();
    if (_loop)
        _loop->stop();
    _phase = Phase::Done;
    if (!_headComplete)
        _status = 0;
    // Readers waiting for more data wake up to see the end.
    QPointer<HttpExchange> self(this);
    Q_EMIT dataArrived();
    if (self)
        Q_EMIT finished();
}

void HttpExchange::throwIfFailed() const
{
    switch (_failure) {
    case Failure::None:
        return;
    case Failure::Timeout:
        throw HttpError(HttpError::Kind::Timeout, _errorText);
    case Failure::Connection:
        throw HttpError(HttpError::Kind::Connection, _errorText);
    case Failure::Other:
        throw HttpError(HttpError::Kind::Other, _errorText);
    }
}

void HttpExchange::close()
{
    if (_phase == Phase::Done)
        return;
    _failure = Failure::None;
    _recorded = true; // a close is no failure, whatever curl says after it
    _finish();
}
