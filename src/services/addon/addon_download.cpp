#include "services/addon/addon_download.h"

#include <QDeadlineTimer>
#include <QStringDecoder>
#include <QTimer>

#include "core/base/bridge_error.h"
#include "services/http/http_client.h"
#include "services/http/http_error.h"

QCoro::Task<AddonDownload::File> AddonDownload::exchange(HttpRequest request, std::chrono::milliseconds limit,
                                                         qsizetype maxBytes)
{
    const QDeadlineTimer total(limit, Qt::PreciseTimer);
    request.connectTimeout = limit;
    request.headersTimeout = limit;
    request.maxBodyBytes = maxBytes;
    std::unique_ptr<HttpStream> stream = co_await HttpClient::open(request);
    const QString timeoutText = QStringLiteral("No complete answer within %1 s")
                                    .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
    const auto left = std::chrono::milliseconds(total.remainingTime());
    if (left <= std::chrono::milliseconds(0))
        throw HttpError(HttpError::Kind::Timeout, timeoutText);

    // The limits above bound the connection and the head; what is left of
    // the whole bounds the body, so a peer that trickles cannot hold the run.
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    HttpStream* raw = stream.get();
    QObject::connect(&deadline, &QTimer::timeout, [raw, &timedOut] {
        timedOut = true;
        raw->close();
    });
    deadline.start(left);

    File file;
    file.bytes = co_await stream->readAll(maxBytes);
    if (timedOut)
        throw HttpError(HttpError::Kind::Timeout, timeoutText);
    file.status = stream->status();
    for (const auto& [name, value] : stream->headers())
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            file.contentType = value;
    co_return file;
}

QCoro::Task<AddonDownload::File> AddonDownload::get(QUrl url, std::chrono::milliseconds limit,
                                                    qsizetype maxBytes)
{
    HttpRequest request;
    request.url = url;
    request.useSystemProxy = true;
    const File file = co_await exchange(request, limit, maxBytes);
    if (file.status != 200)
        throw BridgeError(QStringLiteral("HTTP %1").arg(file.status));
    if (file.bytes.isEmpty())
        throw BridgeError(QStringLiteral("HTTP %1 with an empty body").arg(file.status));
    co_return file;
}

QString AddonDownload::decoded(const File& file)
{
    for (const QByteArray& parameter : file.contentType.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        if (!trimmed.toLower().startsWith("charset="))
            continue;
        QByteArray name = trimmed.mid(8);
        if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(file.bytes);
    }
    return QString::fromLatin1(file.bytes);
}
