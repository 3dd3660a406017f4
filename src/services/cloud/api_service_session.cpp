#include <QStringDecoder>

#include "core/base/api_exception.h"
#include "core/base/bridge_error.h"
#include "core/base/clock.h"
#include "core/cloud/api_answer_reader.h"
#include "core/cloud/api_request_bodies.h"
#include "core/cloud/api_response_reader.h"
#include "core/cloud/jwt_claims.h"
#include "core/values/json_depth.h"
#include "services/cloud/api_service.h"
#include "services/cloud/pending_refresh.h"
#include "services/cloud/protected_token_store.h"
#include "services/http/http_client.h"
#include "services/shell/diag_print.h"

QCoro::Task<void> ApiService::loadStoredJwt()
{
    std::optional<QString> stored = co_await ProtectedTokenStore::load();
    if (stored && stored->isEmpty())
        stored.reset();
    _jwt = std::move(stored);
}

bool ApiService::hasJwt()
{
    return _jwt.has_value() && !_jwt->isEmpty();
}

QCoro::Task<void> ApiService::setJwtToken(QString token)
{
    if (token.isEmpty()) {
        _jwt.reset();
        ProtectedTokenStore::remove();
        co_return;
    }
    _jwt = token;
    co_await ProtectedTokenStore::save(std::move(token));
}

QCoro::Task<void> ApiService::clearJwt()
{
    _jwt.reset();
    bridgeId.reset();
    ProtectedTokenStore::remove();
    co_return;
}

std::optional<qint64> ApiService::_jwtExp(const QString& token)
{
    return JwtClaims::expiry(token);
}

QCoro::Task<void> ApiService::_refreshJwtIfExpiring()
{
    if (!hasJwt())
        co_return;
    const std::optional<qint64> expiry = _jwtExp(*_jwt);
    if (!expiry)
        co_return;
    const qint64 remaining = *expiry - Clock::instance().now().toSecsSinceEpoch();
    if (remaining > refreshWindowSeconds)
        co_return;
    // Every caller meanwhile waits for the one renewal already running.
    std::shared_ptr<PendingRefresh> pending = _refreshing;
    if (!pending) {
        pending = std::make_shared<PendingRefresh>();
        _refreshing = pending;
        _startDetached(_runRefresh(remaining <= 0, pending), QStringLiteral("JWT refresh"));
    }
    co_await pending->wait();
}

QCoro::Task<void> ApiService::_runRefresh(bool expired, std::shared_ptr<PendingRefresh> pending)
{
    // Whatever happens, the waiters must be released.
    try {
        co_await _doRefreshJwt(expired);
    } catch (...) {
    }
    if (_refreshing == pending)
        _refreshing.reset();
    pending->finish();
}

QCoro::Task<void> ApiService::_doRefreshJwt(bool expired)
{
    if (!hasJwt())
        co_return;
    const QString sent = *_jwt;
    try {
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(baseUrl() + QStringLiteral("/api/auth/refresh"));
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + sent.toUtf8()));
        request.body = "{}";
        request.connectTimeout = defaultTimeout;
        request.headersTimeout = defaultTimeout;
        request.useSystemProxy = true;
        const HttpResponse response = co_await HttpClient::send(std::move(request));

        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(response.body);
        if (decoder.hasError())
            throw BridgeError(QStringLiteral("the renewal answer is not UTF-8 text"));

        // A sign-out or a new sign-in while the renewal ran wins over its answer.
        const bool stillCurrent = _jwt && *_jwt == sent;
        if (response.status == 200) {
            const bool readable = JsonDepth::within(
                std::string_view(response.body.constData(), std::size_t(response.body.size())));
            const auto answer =
                readable ? Json::parse(response.body.constData(),
                                       response.body.constData() + response.body.size(), nullptr, false)
                         : Json(Json::value_t::discarded);
            // The parser's own message may quote the body, which holds a token.
            if (answer.is_discarded() || !answer.is_object())
                throw BridgeError(QStringLiteral("the renewal answer is not a JSON object"));
            std::optional<QString> renewed;
            const auto data = answer.find("data");
            if (data != answer.end() && data->is_object() && data->contains("token") &&
                !(*data)["token"].is_null())
                renewed = ApiResponseReader::text(*data, "token");
            else
                renewed = ApiResponseReader::text(answer, "token");
            if (renewed && !renewed->isEmpty() && stillCurrent)
                co_await setJwtToken(*renewed);
        } else if (response.status == 401 && expired) {
            if (stillCurrent) {
                co_await clearJwt();
                if (onSessionExpired)
                    onSessionExpired();
            }
        }
    } catch (const std::exception& error) {
        diagPrint(QStringLiteral("[ApiService] JWT refresh failed (non-fatal): ") + _failureText(error));
    }
}

QCoro::Task<QString> ApiService::_getToken()
{
    if (hasJwt()) {
        co_await _refreshJwtIfExpiring();
        if (hasJwt())
            co_return QString(*_jwt);
        throw ApiException(QStringLiteral("Session expired. Please sign in again."), 401,
                           ApiException::sessionExpired);
    }
    throw ApiException(QStringLiteral("Not signed in. Please sign in with your phone number."), 401,
                       ApiException::sessionExpired);
}

QCoro::Task<void> ApiService::otpRequest(QString phone)
{
    co_await _post(QStringLiteral("/api/auth/otp/request"), ApiRequestBodies::otpRequest(phone), false);
}

QCoro::Task<ApiService::Json> ApiService::otpVerifyBridge(QString phone, QString code,
                                                          std::optional<QString> accountId,
                                                          std::optional<QString> bridgeId,
                                                          std::optional<QString> deviceFingerprint,
                                                          std::optional<QString> machineName)
{
    const Json answer = co_await _post(
        QStringLiteral("/api/auth/otp/verify"),
        ApiRequestBodies::otpVerify(phone, code, accountId, bridgeId, deviceFingerprint, machineName), false);
    co_return ApiAnswerReader::dataOrWhole(answer);
}

QCoro::Task<ApiService::Json> ApiService::otpSelectBridge(QString selectToken, QString accountId,
                                                          std::optional<QString> bridgeId,
                                                          std::optional<QString> deviceFingerprint,
                                                          std::optional<QString> machineName)
{
    const Json answer = co_await _post(
        QStringLiteral("/api/auth/otp/select"),
        ApiRequestBodies::otpSelect(selectToken, accountId, bridgeId, deviceFingerprint, machineName), false);
    co_return ApiAnswerReader::dataOrWhole(answer);
}

QCoro::Task<ApiService::Json> ApiService::realtimeToken()
{
    const QString path = QStringLiteral("/api/realtime/token");
    const Json answer = co_await _post(path, Json::object());
    co_return ApiAnswerReader(path).dataObject(answer);
}

void ApiService::resetForTesting()
{
    _jwt.reset();
    _baseUrl.reset();
    _refreshing.reset();
    bridgeId.reset();
    onSessionSuperseded = nullptr;
    onSessionExpired = nullptr;
}
