/*
 * Sends one XML request to TallyPrime's HTTP endpoint and returns the answer as UTF-8 bytes. An
 * import is sent once and an export up to three times, with a logged wait before each new attempt.
 * Each attempt builds a fresh POST from the same UTF-8 body. Only transport failures caught as
 * HttpError can lead to another attempt.
 */
#include "services/tally_byte_gateway.h"
#include "core/bridge_error.h"
#include "core/utf8_text.h"
#include "services/async_sleep.h"
#include "services/diag_print.h"
#include "services/http_client.h"
#include "services/http_error.h"

using namespace std::chrono_literals;

namespace {
// The wait before the second attempt, then before the third; any later attempt would reuse the
// last entry.
constexpr std::chrono::milliseconds retryWaits[] = {2000ms, 5000ms};
} // namespace

TallyByteGateway::TallyByteGateway(QString endpoint, Sleeper sleeper)
    : _endpoint(std::move(endpoint)), _sleep(sleeper ? std::move(sleeper) : Sleeper(asyncSleep))
{
}

QCoro::Task<QByteArray> TallyByteGateway::sendRequest(QString xml, std::chrono::milliseconds timeout)
{
    const int attempts = TallyService::isImportRequest(xml) ? 1 : 3;
    const QByteArray bytes = xml.toUtf8();
    QString failure;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            // Attempt 1 waits retryWaits[0] = 2 s and attempt 2 waits retryWaits[1] = 5 s; the min
            // keeps the index inside the table.
            const auto wait = retryWaits[std::min<int>(attempt - 1, int(std::size(retryWaits)) - 1)];
            diagPrint(QStringLiteral("Tally retry attempt %1 after %2s...")
                          .arg(attempt)
                          .arg(std::chrono::duration_cast<std::chrono::seconds>(wait).count()));
            co_await _sleep(wait);
        }
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(_endpoint);
        request.headers = {{"content-type", "text/xml; charset=utf-8"},
                           {"accept", "text/xml"},
                           {"content-length", QByteArray::number(bytes.size())}};
        request.body = bytes;
        request.connectTimeout = timeout;
        request.headersTimeout = timeout;
        bool retry = false;
        try {
            HttpResponse response = co_await HttpClient::send(std::move(request));
            // This is a BridgeError, not an HttpError, so it passes the catch below: a wrong
            // status ends the call at once, without another attempt.
            if (response.status != 200)
                throw BridgeError(QStringLiteral("Tally returned HTTP %1").arg(response.status));
            const std::string_view body(response.body.constData(), std::size_t(response.body.size()));
            if (Utf8Text::isValid(body))
                co_return std::move(response.body);
            co_return Utf8Text::fromLatin1(body);
        } catch (const HttpError& error) {
            // Only the latest failure is kept; it is what the caller sees once attempts run out or
            // a failure is not worth retrying.
            failure = QStringLiteral("Failed to connect to Tally: ") + error.message();
            // Timeouts and other non-Other kinds are retried, and so is an Other failure whose
            // message reports a reset connection; any other Other failure stops at once.
            retry = error.kind() != HttpError::Kind::Other ||
                    error.message().contains(QStringLiteral("Connection reset"));
        }
        if (!retry)
            break;
    }
    throw BridgeError(failure);
}
