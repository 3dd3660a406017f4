/*
 * Fuzzes the cloud API answer readers. The first byte chooses an HTTP status and the rest is the
 * body. The body is read once with that status, and the run ends if that read throws. Otherwise
 * the parsed answer goes to each extraction in turn, each in its own guard, so one refusal does
 * not stop the rest.
 */
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "core/base/api_exception.h"
#include "core/base/bridge_error.h"
#include "core/cloud/api_answer_reader.h"
#include "core/cloud/api_response_reader.h"
#include "core/relay/relay_command.h"

// The first byte picks the HTTP status; the rest is the body, read as every
// endpoint reads its answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static constexpr int statuses[] = {200, 201, 400, 401, 403, 404, 413, 422, 429, 500, 503};
    if (size == 0)
        return 0;
    // With eleven statuses, byte 11 wraps to 200 and byte 12 to 201.
    const int status = statuses[data[0] % (sizeof statuses / sizeof *statuses)];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    using Json = ApiResponseReader::Json;
    Json answer;
    try {
        answer = ApiResponseReader::read(status, body);
    } catch (const ApiException& error) {
        // Formatting the error exercises its message building as well.
        error.toString();
        return 0;
    } catch (const BridgeError&) {
        return 0;
    }
    const ApiAnswerReader reader(QStringLiteral("/api/fuzz"));
    // Only ApiException and BridgeError are swallowed, so any other exception still reaches the
    // fuzzer.
    const auto attempt = [](const auto& read) {
        try {
            read();
        } catch (const ApiException&) {
        } catch (const BridgeError&) {
        }
    };
    attempt([&] { reader.syncResult(reader.data(answer), 7, true).toString(); });
    attempt([&] { reader.integer(reader.data(answer), "last_alter_id", 0); });
    attempt([&] {
        for (const Json& company : reader.objectList(&answer, "data"))
            ApiResponseReader::text(company, "company_name");
    });
    attempt([&] { reader.relayIds(answer); });
    attempt([&] { RelayCommand::fromJson(reader.dataObject(answer)).isSyncTrigger(); });
    attempt([&] {
        const Json signedIn = ApiAnswerReader::dataOrWhole(answer);
        ApiResponseReader::text(signedIn, "token");
        ApiResponseReader::text(signedIn, "select_token");
        ApiResponseReader::text(answer, "message");
    });
    return 0;
}
