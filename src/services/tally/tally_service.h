#pragma once

#include <chrono>
#include <functional>

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/tally/tally_company_info.h"

// Every exchange with TallyPrime's XML server. Exports that fail for
// transport reasons are tried three times; imports exactly once, so that an
// entry is never posted twice.
class TallyService
{
public:
    using Sleeper = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    static constexpr std::chrono::milliseconds defaultTimeout{180'000};
    // The most of one answer held: an export (a year of vouchers) may be
    // large; the list of companies never is.
    static constexpr qint64 exportAnswerLimit = qint64(1) << 30;
    static constexpr qint64 discoveryAnswerLimit = qint64(16) << 20;
    static QString defaultEndpoint() { return QStringLiteral("http://localhost:9000"); }

    explicit TallyService(QString endpoint = defaultEndpoint());

    QString endpoint() const { return _endpoint; }

    // Returns the answer body; throws BridgeError with "Failed to connect to
    // Tally: ..." or "Tally returned HTTP N".
    QCoro::Task<QString> sendRequest(QString xml, std::chrono::milliseconds timeout = defaultTimeout);

    // The same exchange, the answer as UTF-8 bytes (a UTF-16 or single-byte
    // answer is re-encoded): for answers too large to hold again as UTF-16
    // text, such as a year of vouchers.
    QCoro::Task<QByteArray> sendRequestBytes(QString xml, std::chrono::milliseconds timeout = defaultTimeout);

    // Takes an answer's text as it arrives (streamRequest).
    class AnswerSink
    {
    public:
        virtual ~AnswerSink() = default;
        // An attempt starts over from the answer's first byte: what came
        // before is void.
        virtual void restart() = 0;
        // The next piece of the answer as UTF-8; the next piece is read once
        // this completes. (A reference: g++ 12 destroys a by-value argument
        // of an awaited call twice.)
        virtual QCoro::Task<void> take(const QByteArray& text) = 0;
    };

    // The same exchange with the answer handed to sink piece by piece, so
    // that it is never held whole; the same attempts and failures, and the
    // same decoding (an answer that turns out not to be UTF-8 is asked for
    // again and read as Latin-1). Completes once the whole answer was taken.
    QCoro::Task<void> streamRequest(QString xml, AnswerSink& sink,
                                    std::chrono::milliseconds timeout = defaultTimeout);

    // Whether TallyPrime's HTTP server answers with status 200. Never throws.
    QCoro::Task<bool> checkConnection();

    // Names of the open companies, in the order found, without repeats.
    QCoro::Task<QStringList> fetchActiveCompanies();
    // Companies on disk first, then open ones the on-disk answer missed.
    QCoro::Task<QList<TallyCompanyInfo>> fetchAllCompanies();

    static bool isImportRequest(const QString& xml);
    // The answer's text (see AnswerEncoding); throws BridgeError when the
    // bytes are not text in any encoding TallyPrime writes.
    static QString decodeAnswer(const QByteArray& body, QByteArrayView contentType = {});

    // The waits between export attempts go through this (tests record them).
    void setSleeper(Sleeper sleeper) { _sleep = std::move(sleeper); }

private:
    static QStringList _parseCompanyNames(const QString& answer);
    static QList<TallyCompanyInfo> _parseCompanyOnDisk(const QString& answer, const QStringList& openNames);
    QCoro::Task<bool> _verifyHttp();
    QCoro::Task<QByteArray> _send(QString xml, std::chrono::milliseconds timeout, qint64 answerLimit);

    QString _endpoint;
    Sleeper _sleep;

    friend class TallyServiceTestAccess;
};
