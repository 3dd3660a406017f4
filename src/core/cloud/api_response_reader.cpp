#include "core/cloud/api_response_reader.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include "core/base/api_exception.h"
#include "core/base/bridge_error.h"
#include "core/base/utf8_text.h"
#include "core/values/json_depth.h"

namespace {
constexpr qsizetype snippetLength = 300;

QString decodeUtf8(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw BridgeError(QStringLiteral("The answer is not valid UTF-8 text"));
    return text;
}

QString sessionCode(const ApiResponseReader::Json& answer)
{
    const auto errors = answer.find("errors");
    if (errors != answer.end() && errors->is_object()) {
        const auto code = errors->find("code");
        if (code != errors->end() && !code->is_null())
            return ApiResponseReader::text(*errors, "code").value_or(QString());
    }
    return ApiResponseReader::text(answer, "code").value_or(QString());
}
} // namespace

QString ApiResponseReader::snippet(const QString& body)
{
    if (body.isEmpty())
        return QStringLiteral("empty body");
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QString head = body.left(snippetLength);
    return head.replace(whiteSpace, QStringLiteral(" "));
}

std::optional<QString> ApiResponseReader::text(const Json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto member = object.find(key);
    if (member == object.end() || member->is_null())
        return std::nullopt;
    if (member->is_string())
        return QString::fromStdString(member->get<std::string>());
    return QString::fromStdString(member->dump(-1, ' ', false, Json::error_handler_t::replace));
}

ApiResponseReader::Json ApiResponseReader::read(int status, const QByteArray& body)
{
    const QString text = decodeUtf8(body);
    // Copying or quoting a value recurses once per level of nesting, so an
    // answer nested beyond any real one is refused before it is parsed.
    Json answer = JsonDepth::within(Utf8Text::view(body))
                      ? Json::parse(body.constData(), body.constData() + body.size(), nullptr, false)
                      : Json(Json::value_t::discarded);
    if (answer.is_discarded() || !answer.is_object())
        throw ApiException(
            QStringLiteral("Invalid JSON response (status %1): %2").arg(status).arg(snippet(text)), status);

    if (status == 401) {
        if (sessionCode(answer) == ApiException::sessionSuperseded)
            throw ApiException(ApiResponseReader::text(answer, "message")
                                   .value_or(QStringLiteral("Signed in on another machine.")),
                               401, ApiException::sessionSuperseded);
        throw ApiException(
            ApiResponseReader::text(answer, "message").value_or(QStringLiteral("Unauthorized")), 401);
    }
    if (status < 400)
        return answer;
    throw ApiException(ApiResponseReader::text(answer, "message").value_or(QStringLiteral("API error")),
                       status);
}
