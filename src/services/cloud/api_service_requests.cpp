#include <QUrl>

#include "core/base/api_exception.h"
#include "core/base/bridge_error.h"
#include "core/cloud/api_response_reader.h"
#include "core/cloud/upload_body_writer.h"
#include "services/async/detach.h"
#include "services/cloud/api_service.h"
#include "services/http/http_client.h"
#include "services/http/http_error.h"
#include "services/shell/app_settings.h"
#include "services/shell/diag_print.h"

QString ApiService::baseUrl()
{
    if (!_baseUrl)
        _baseUrl = AppSettings::instance().apiBaseUrl();
    return *_baseUrl;
}

void ApiService::setBaseUrl(const QString& url)
{
    _baseUrl = AppSettings::checkedBaseUrl(url, QStringLiteral("api_base_url"));
}

QString ApiService::_failureText(const std::exception& error)
{
    if (const auto* api = dynamic_cast<const ApiException*>(&error))
        return api->toString();
    if (const auto* http = dynamic_cast<const HttpError*>(&error))
        return http->message();
    if (const auto* bridge = dynamic_cast<const BridgeError*>(&error))
        return bridge->message();
    return QString::fromUtf8(error.what());
}

QByteArray ApiService::_encode(const Json& body)
{
    const std::string text = UploadBodyWriter::dump(body);
    return QByteArray(text.data(), qsizetype(text.size()));
}

HttpHeaders ApiService::_jsonHeaders(const std::optional<QString>& token, bool contentEncodingGzip)
{
    HttpHeaders headers;
    const auto add = [&headers](const char* name, const QByteArray& value) {
        headers.append(qMakePair(QByteArray(name), value));
    };
    add("Content-Type", "application/json");
    if (contentEncodingGzip)
        add("Content-Encoding", "gzip");
    add("Accept", "application/json");
    if (token) {
        add("Authorization", "Bearer " + token->toUtf8());
        if (bridgeId)
            add("X-Bridge-ID", bridgeId->toUtf8());
    }
    return headers;
}

void ApiService::_startDetached(QCoro::Task<void> task, QString what)
{
    detach(std::move(task), [what](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            diagPrint(QStringLiteral("[ApiService] %1 failed: %2").arg(what, _failureText(error)));
        } catch (...) {
            diagPrint(QStringLiteral("[ApiService] %1 failed: unknown error").arg(what));
        }
    });
}

QCoro::Task<ApiService::Json> ApiService::_post(QString path, Json body, bool authenticated,
                                                std::chrono::milliseconds timeout)
{
    QByteArray encoded = _encode(body);
    co_return co_await _send("POST", std::move(path), std::nullopt, std::move(encoded), authenticated,
                             timeout);
}

QCoro::Task<ApiService::Json> ApiService::_postEncoded(QString path, QByteArray body,
                                                       std::chrono::milliseconds timeout)
{
    co_return co_await _send("POST", std::move(path), std::nullopt, std::move(body), true, timeout);
}

QCoro::Task<ApiService::Json> ApiService::_put(QString path, Json body)
{
    QByteArray encoded = _encode(body);
    co_return co_await _send("PUT", std::move(path), std::nullopt, std::move(encoded), true, defaultTimeout);
}

QCoro::Task<ApiService::Json> ApiService::_get(QString path, std::optional<Query> params)
{
    co_return co_await _send("GET", std::move(path), std::move(params), std::nullopt, true, defaultTimeout);
}

QCoro::Task<ApiService::Json> ApiService::_send(QByteArray method, QString path, std::optional<Query> params,
                                                std::optional<QByteArray> body, bool authenticated,
                                                std::chrono::milliseconds timeout)
{
    // The token comes first: without one nothing is sent.
    std::optional<QString> token;
    if (authenticated)
        token = co_await _getToken();

    HttpRequest request;
    request.method = method;
    QUrl url(baseUrl() + path);
    if (params) {
        // Percent-encode everything but the unreserved characters, so that a
        // "+" or "&" in a company name reaches the server as itself.
        QByteArray query;
        for (const auto& [key, value] : *params) {
            if (!query.isEmpty())
                query += '&';
            query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    }
    request.url = url;
    request.headers = _jsonHeaders(token);
    if (body)
        request.body = std::move(*body);
    request.connectTimeout = timeout;
    request.headersTimeout = timeout;
    request.useSystemProxy = true;

    try {
        HttpResponse response = co_await HttpClient::send(std::move(request));
        co_return co_await _parseResponse(std::move(response));
    } catch (const ApiException&) {
        throw;
    } catch (const std::exception& error) {
        throw ApiException(QStringLiteral("Network error: ") + _failureText(error), 0);
    }
}

QCoro::Task<ApiService::Json> ApiService::_parseResponse(HttpResponse response)
{
    try {
        co_return ApiResponseReader::read(response.status, response.body);
    } catch (const ApiException& error) {
        if (error.code() == ApiException::sessionSuperseded) {
            _startDetached(clearJwt(), QStringLiteral("Clearing the superseded session"));
            if (onSessionSuperseded)
                onSessionSuperseded();
        }
        throw;
    }
}
