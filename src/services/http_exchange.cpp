#include "services/http_exchange.h"
#include "services/http_error.h"

#include <QNetworkRequest>

HttpExchange::HttpExchange(const HttpRequest& request) : _manager(std::make_unique<QNetworkAccessManager>())
{
    QNetworkRequest networkRequest(request.url);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Our own timers bound the waits; the default transfer time-out would
    // also kill a quiet event stream.
    networkRequest.setTransferTimeout(0);

    _connectTimer.setSingleShot(true);
    _connectTimer.setTimerType(Qt::PreciseTimer);
    _headTimer.setSingleShot(true);
    _headTimer.setTimerType(Qt::PreciseTimer);

    const auto connectLimit = request.connectTimeout;
    const auto headLimit = request.headersTimeout;
    connect(&_connectTimer, &QTimer::timeout, this, [this, connectLimit] { _onTimeout("connecting", connectLimit); });
    connect(&_headTimer, &QTimer::timeout, this, [this, headLimit] { _onTimeout("waiting for the answer", headLimit); });

    const bool hasBody = !request.body.isEmpty() || request.method != "GET";
    _reply = hasBody ? _manager->sendCustomRequest(networkRequest, request.method, request.body)
                     : _manager->sendCustomRequest(networkRequest, request.method);

    connect(_reply, &QNetworkReply::requestSent, this, [this, headLimit] {
        _connectTimer.stop();
        if (!_headReceived)
            _headTimer.start(headLimit);
    });
    connect(_reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (_headReceived)
            return;
        if (_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull())
            return;
        _connectTimer.stop();
        _headTimer.stop();
        _headReceived = true;
        Q_EMIT headArrived();
    });
    connect(_reply, &QNetworkReply::readyRead, this, [this] {
        _buffer.append(_reply->readAll());
        Q_EMIT dataArrived();
    });
    connect(_reply, &QNetworkReply::finished, this, &HttpExchange::_onFinished);
    _connectTimer.start(connectLimit);
}

HttpExchange::~HttpExchange()
{
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
        delete _reply.data();
    }
}

int HttpExchange::status() const
{
    return _reply ? _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

HttpHeaders HttpExchange::headers() const
{
    HttpHeaders result;
    if (!_reply)
        return result;
    for (const auto& pair : _reply->rawHeaderPairs())
        result.append({pair.first, pair.second});
    return result;
}

QByteArray HttpExchange::takeBuffered()
{
    return std::exchange(_buffer, QByteArray());
}

void HttpExchange::_onTimeout(const char* what, std::chrono::milliseconds limit)
{
    if (_finished || _headReceived)
        return;
    const auto seconds = double(limit.count()) / 1000.0;
    _timeoutText = QStringLiteral("Timed out %1 after %2 s").arg(QLatin1String(what)).arg(seconds);
    if (_reply)
        _reply->abort();
}

void HttpExchange::_onFinished()
{
    if (_finished)
        return;
    _connectTimer.stop();
    _headTimer.stop();
    if (_reply) {
        _buffer.append(_reply->readAll());
        _error = _reply->error();
        if (!_headReceived && !_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull())
            _headReceived = true;
        // Qt reports 4xx/5xx answers as errors too; a received status is an
        // answer, not a transport failure, unless the body then broke off.
        const bool isHttpStatusError = _error >= QNetworkReply::ContentAccessDenied &&
                                       _error <= QNetworkReply::UnknownServerError && _error != QNetworkReply::UnknownContentError;
        if (!_timeoutText.isEmpty() || (_error != QNetworkReply::NoError && !isHttpStatusError)) {
            _failed = !_closedByUs;
            _failedAfterHead = _headReceived;
            _errorText = _timeoutText.isEmpty() ? _reply->errorString() : _timeoutText;
        }
    }
    _finished = true;
    Q_EMIT finished();
}

void HttpExchange::throwIfFailed() const
{
    if (!_failed)
        return;
    if (!_timeoutText.isEmpty())
        throw HttpError(HttpError::Kind::Timeout, _errorText);
    if (_failedAfterHead)
        throw HttpError(HttpError::Kind::Other, _errorText);
    switch (_error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        throw HttpError(HttpError::Kind::Connection, _errorText);
    default:
        throw HttpError(HttpError::Kind::Other, _errorText);
    }
}

void HttpExchange::close()
{
    _closedByUs = true;
    _connectTimer.stop();
    _headTimer.stop();
    if (_reply && !_finished)
        _reply->abort();
}
