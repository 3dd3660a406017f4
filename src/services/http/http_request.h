#pragma once

#include <chrono>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers; // sent in this order
    QByteArray body;
    // A body too large to hold twice, sent as these pieces one after
    // another (after body, which is then usually empty) and never joined.
    QList<QByteArray> bodyPieces;
    // Limit on opening the connection (TLS included).
    std::chrono::milliseconds connectTimeout{30000};
    // Limit on the wait for the answer's status line and headers once the
    // request is sent, or once the answer began to arrive, whichever is first.
    std::chrono::milliseconds headersTimeout{30000};
    // Limit on a standstill: no byte of the request's body accepted by the
    // peer, or no byte of the answer's body arriving, for this long. A slow
    // but moving upload or answer takes as long as it needs. Zero: no limit
    // (streams whose silence has rules of their own).
    std::chrono::milliseconds stallTimeout{60000};
    // Whole answers are held until the end: more than this fails the
    // exchange. A stream read as it arrives holds at most this much unread
    // (and never more than HttpExchange::readAhead); beyond, the transfer
    // waits for its reader. HttpStream::readAll() caps the whole answer by
    // it again.
    qint64 maxBodyBytes = qint64(16) << 20;
    // Whether the system's proxy settings apply. Cloud requests set it;
    // TallyPrime on this PC is always reached directly.
    bool useSystemProxy = false;
};

struct HttpResponse
{
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};
