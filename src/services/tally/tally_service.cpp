#include "services/tally/tally_service.h"

#include <QSet>

#include "core/base/answer_decoder.h"
#include "core/base/answer_encoding.h"
#include "core/base/bridge_error.h"
#include "core/tally/readers/company_list_reader.h"
#include "core/tally/requests/tally_payloads.h"
#include "services/async/async_sleep.h"
#include "services/http/http_client.h"
#include "services/http/http_error.h"
#include "services/http/http_stream.h"
#include "services/shell/diag_print.h"
#include "services/shell/preferences.h"

using namespace std::chrono_literals;

namespace {
constexpr std::chrono::milliseconds retryWaits[] = {2000ms, 5000ms};
// The most of a streamed answer handed to its sink at once.
constexpr qsizetype streamPartBytes = 256 * 1024;

std::chrono::milliseconds waitBeforeAttempt(int attempt)
{
    const int index = std::min<int>(attempt - 1, int(std::size(retryWaits)) - 1);
    return retryWaits[index];
}

} // namespace

TallyService::TallyService(QString endpoint) : _endpoint(std::move(endpoint)), _sleep(asyncSleep) {}

bool TallyService::isImportRequest(const QString& xml)
{
    return xml.contains(QStringLiteral("<TALLYREQUEST>Import Data</TALLYREQUEST>"));
}

QString TallyService::decodeAnswer(const QByteArray& body, QByteArrayView contentType)
{
    return QString::fromUtf8(AnswerEncoding::toUtf8(body, contentType));
}

QCoro::Task<QString> TallyService::sendRequest(QString xml, std::chrono::milliseconds timeout)
{
    const QByteArray answer = co_await sendRequestBytes(std::move(xml), timeout);
    co_return QString::fromUtf8(answer);
}

QCoro::Task<QByteArray> TallyService::sendRequestBytes(QString xml, std::chrono::milliseconds timeout)
{
    co_return co_await _send(std::move(xml), timeout, exportAnswerLimit);
}

QCoro::Task<QByteArray> TallyService::_send(QString xml, std::chrono::milliseconds timeout,
                                            qint64 answerLimit)
{
    const int attempts = isImportRequest(xml) ? 1 : 3;
    const QByteArray bytes = xml.toUtf8();
    QString failure;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            const auto wait = waitBeforeAttempt(attempt);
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
        request.maxBodyBytes = answerLimit;
        bool retry = false;
        try {
            std::unique_ptr<HttpStream> stream = co_await HttpClient::open(std::move(request));
            if (stream->status() != 200) {
                // Closed at once: an error page is not read, however long.
                const int status = stream->status();
                stream->close();
                throw BridgeError(QStringLiteral("Tally returned HTTP %1").arg(status));
            }
            QByteArray contentType;
            for (const auto& [name, value] : stream->headers())
                if (name.compare("content-type", Qt::CaseInsensitive) == 0)
                    contentType = value;
            QByteArray body = co_await stream->readAll();
            try {
                co_return AnswerEncoding::toUtf8(std::move(body), contentType);
            } catch (const BridgeError& error) {
                // Not text in any encoding TallyPrime writes: the readers
                // would find nothing in it and report an empty success.
                failure = QStringLiteral("Failed to connect to Tally: ") + error.message();
                diagPrint(failure);
            }
        } catch (const HttpError& error) {
            failure = QStringLiteral("Failed to connect to Tally: ") + error.message();
            retry = error.kind() != HttpError::Kind::Other ||
                    error.message().contains(QStringLiteral("Connection reset"));
        }
        if (!retry)
            break;
    }
    throw BridgeError(failure);
}

QCoro::Task<void> TallyService::streamRequest(QString xml, AnswerSink& sink,
                                              std::chrono::milliseconds timeout)
{
    const int attempts = isImportRequest(xml) ? 1 : 3;
    const QByteArray bytes = xml.toUtf8();
    QString failure;
    bool latin1 = false;
    bool again = false;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const bool restarting = std::exchange(again, false);
        if (attempt > 0 && !restarting) {
            const auto wait = waitBeforeAttempt(attempt);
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
            std::unique_ptr<HttpStream> stream = co_await HttpClient::open(std::move(request));
            if (stream->status() != 200)
                throw BridgeError(QStringLiteral("Tally returned HTTP %1").arg(stream->status()));
            QByteArray contentType;
            for (const auto& [name, value] : stream->headers())
                if (contentType.isEmpty() && name.compare("content-type", Qt::CaseInsensitive) == 0)
                    contentType = value;
            sink.restart();
            try {
                if (latin1) {
                    // Asked again because the first answer was not UTF-8
                    // partway: this one is judged whole, as the text gateway
                    // judges an answer, for it need not be written like the
                    // first (read as Latin-1 regardless, a UTF-8 answer
                    // would store "Ã©" for every "é").
                    const QByteArray body = co_await stream->readAll(exportAnswerLimit);
                    const QByteArray text = AnswerEncoding::toUtf8(body, contentType);
                    for (qsizetype at = 0; at < text.size(); at += streamPartBytes) {
                        const QByteArray part = text.mid(at, streamPartBytes);
                        co_await sink.take(part);
                    }
                    co_return;
                }
                AnswerDecoder decoder(contentType, false);
                bool decoded = true;
                while (decoded) {
                    const std::optional<QByteArray> piece = co_await stream->readSome();
                    if (!piece) {
                        QByteArray text;
                        decoded = decoder.finish(text);
                        if (decoded && !text.isEmpty())
                            co_await sink.take(text);
                        if (decoded)
                            co_return;
                        break;
                    }
                    // What waited while the sink was busy can be megabytes:
                    // handed on a part at a time, with the event loop let in
                    // between, so that nothing else waits for all of it.
                    for (qsizetype at = 0; at < piece->size() && decoded; at += streamPartBytes) {
                        if (at > 0)
                            co_await asyncSleep(std::chrono::milliseconds(0));
                        QByteArray text;
                        const QByteArrayView part =
                            QByteArrayView(*piece).sliced(at, std::min(streamPartBytes, piece->size() - at));
                        decoded = decoder.decode(part, text);
                        if (decoded && !text.isEmpty())
                            co_await sink.take(text);
                    }
                }
                // Not UTF-8 after all: the whole answer again, judged whole
                // (Latin-1 when it is not UTF-8), as the text gateway does.
                again = true;
                latin1 = true;
                stream->close();
            } catch (const BridgeError& error) {
                // Not text in any encoding TallyPrime writes.
                failure = QStringLiteral("Failed to connect to Tally: ") + error.message();
                diagPrint(failure);
            }
        } catch (const HttpError& error) {
            failure = QStringLiteral("Failed to connect to Tally: ") + error.message();
            retry = error.kind() != HttpError::Kind::Other ||
                    error.message().contains(QStringLiteral("Connection reset"));
        }
        if (again) {
            --attempt; // the same attempt, read the other way
            continue;
        }
        if (!retry)
            break;
    }
    throw BridgeError(failure);
}

QCoro::Task<bool> TallyService::checkConnection()
{
    return _verifyHttp();
}

QCoro::Task<bool> TallyService::_verifyHttp()
{
    try {
        HttpRequest get;
        get.url = QUrl(_endpoint);
        get.connectTimeout = 2000ms;
        get.headersTimeout = 2000ms;
        const HttpResponse response = co_await HttpClient::send(std::move(get));
        co_return response.status == 200;
    } catch (const std::exception&) {
    }
    try {
        HttpRequest post;
        post.method = "POST";
        post.url = QUrl(_endpoint);
        post.headers = {{"Content-Type", "text/xml"}};
        post.body = TallyPayloads::connectionProbe().toUtf8();
        post.connectTimeout = 3000ms;
        post.headersTimeout = 3000ms;
        const HttpResponse response = co_await HttpClient::send(std::move(post));
        co_return response.status == 200;
    } catch (const std::exception&) {
    }
    co_return false;
}

QStringList TallyService::_parseCompanyNames(const QString& answer)
{
    QStringList kept;
    for (const QString& name : CompanyListReader::openNames(answer)) {
        if (name.size() >= 2 && name.compare(QLatin1String("company"), Qt::CaseInsensitive) != 0 &&
            !name.contains(QLatin1String("$$")))
            kept.append(name);
    }
    return kept;
}

QList<TallyCompanyInfo> TallyService::_parseCompanyOnDisk(const QString& answer, const QStringList& openNames)
{
    QList<TallyCompanyInfo> companies;
    QSet<QString> listed;
    const QSet<QString> open(openNames.begin(), openNames.end());
    try {
        for (const QString& name : CompanyListReader::onDiskNames(answer)) {
            if (name.isEmpty())
                continue;
            companies.append({name, open.contains(name)});
            listed.insert(name);
        }
    } catch (const BridgeError& error) {
        diagPrint(QStringLiteral("Parse Error: ") + error.toString());
    }
    for (const QString& openName : openNames) {
        const QString name = openName.trimmed();
        if (name.isEmpty() || listed.contains(name))
            continue;
        companies.append({name, true});
        listed.insert(name);
    }
    return companies;
}

QCoro::Task<QStringList> TallyService::fetchActiveCompanies()
{
    try {
        const QByteArray answer =
            co_await _send(TallyPayloads::listOfCompanies(), defaultTimeout, discoveryAnswerLimit);
        co_return _parseCompanyNames(QString::fromUtf8(answer));
    } catch (const BridgeError& error) {
        // A TallyPrime that is not running is no news on every check; an
        // answer that cannot be read is.
        if (!error.message().startsWith(QStringLiteral("Failed to connect")) &&
            !error.message().startsWith(QStringLiteral("Tally returned HTTP")))
            diagPrint(QStringLiteral("Parse Error: ") + error.toString());
        co_return QStringList();
    } catch (const std::exception&) {
        co_return QStringList();
    }
}

QCoro::Task<QList<TallyCompanyInfo>> TallyService::fetchAllCompanies()
{
    const QStringList open = co_await fetchActiveCompanies();
    QString failure;
    try {
        std::optional<QString> dataPath;
        try {
            dataPath = Preferences::instance().get(QStringLiteral("tally_data_path"));
        } catch (const std::exception&) {
            dataPath.reset();
        }
        diagPrint(QStringLiteral("Discovery Request: Path=") +
                  (dataPath ? QLatin1Char('"') + *dataPath + QLatin1Char('"') : QStringLiteral("null")));
        const QByteArray answer =
            co_await _send(TallyPayloads::companiesOnDisk(dataPath), defaultTimeout, discoveryAnswerLimit);
        co_return _parseCompanyOnDisk(QString::fromUtf8(answer), open);
    } catch (const BridgeError& error) {
        failure = error.toString();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    diagPrint(QStringLiteral("Discovery Failed: ") + failure);
    const QStringList again = co_await fetchActiveCompanies();
    QList<TallyCompanyInfo> companies;
    for (const QString& name : again)
        companies.append({name, true});
    co_return companies;
}
