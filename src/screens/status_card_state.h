#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "ui/zk_mark.h"

// What the home screen's status card says, chosen from the bridge's state:
// the first matching case wins.
struct StatusCardState
{
    // Which case of the card applies; the tray icon follows it too.
    enum class Situation { startingUp, tallyClosed, copying, working, noCompany, cloudUnreachable };

    struct Input
    {
        bool ready = false;
        bool tallyConnected = false;
        bool relayConnected = false;
        int activeCount = 0;
        int activeEverSynced = 0;
        bool firstSyncRunning = false;
        // The average progress over the active companies.
        double progress = 0;
        std::optional<QDateTime> newest;
        QDateTime now;
        QString webSiteName;
    };

    Situation situation = Situation::startingUp;
    ZkMark mark = ZkMark::busy;
    QString title;
    QString text;
    bool warning = false;
    bool checkAgain = false;
    bool showProgress = false;
    double progress = 0;

    static StatusCardState choose(const Input& input);
};
