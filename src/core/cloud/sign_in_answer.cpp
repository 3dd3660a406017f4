#include "core/cloud/sign_in_answer.h"

#include "core/cloud/api_response_reader.h"

namespace {
using Json = SignInAnswer::Json;

const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

QString textOf(const Json& object, const char* key)
{
    return object.is_object() ? ApiResponseReader::text(object, key).value_or(QString()) : QString();
}
} // namespace

SignInAnswer SignInAnswer::read(const Json& answer)
{
    SignInAnswer read;
    const Json* needs = member(answer, "needs_selection");
    read.needsSelection = needs && needs->is_boolean() && needs->get<bool>();
    if (const Json* list = member(answer, "memberships"); list && list->is_array())
        for (const Json& entry : *list)
            if (entry.is_object()) {
                const std::optional<QString> label = ApiResponseReader::text(entry, "account_label");
                read.memberships.append(
                    {textOf(entry, "account_id"), label.value_or(QStringLiteral("Business"))});
            }
    read.selectToken = textOf(answer, "select_token");
    if (const Json* token = member(answer, "token"); token && token->is_string())
        read.token = QString::fromStdString(token->get<std::string>());
    const Json* user = member(answer, "user");
    if (user && user->is_object()) {
        read.accountId = ApiResponseReader::text(*user, "account_id")
                             .value_or(ApiResponseReader::text(*user, "bridge_id").value_or(QString()));
        if (const Json* email = member(*user, "email"); email && email->is_string())
            read.email = QString::fromStdString(email->get<std::string>());
    }
    read.bridgeId = textOf(answer, "bridge_id");
    return read;
}
