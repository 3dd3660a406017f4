#pragma once

#include "services/tally_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>

// TallyService's exchange for the answers too large to hold as UTF-16 text
// (a year of vouchers): the same attempts, waits, log lines and failures,
// but the answer comes back as UTF-8 bytes. An answer that is not valid
// UTF-8 is read as Latin-1, one character per byte, and re-encoded, so the
// text is the one sendRequest would have returned.
class TallyByteGateway
{
public:
    using Sleeper = TallyService::Sleeper;

    explicit TallyByteGateway(QString endpoint, Sleeper sleeper = nullptr);

    QCoro::Task<QByteArray> sendRequest(QString xml,
                                        std::chrono::milliseconds timeout = TallyService::defaultTimeout);

private:
    QString _endpoint;
    Sleeper _sleep;
};
