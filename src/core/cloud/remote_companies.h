#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

#include <nlohmann/json.hpp>

// The account's company list split for the home screen: when this bridge's
// own companies last reached the cloud, and the companies other PCs sync
// (each once, none that is also on this PC).
struct RemoteCompanies
{
    using Json = nlohmann::ordered_json;

    struct Company
    {
        QString companyName;
        QString machineName;
        bool online = false;
        std::optional<QDateTime> lastSyncedAt;
    };

    // Sorted by PC name, then company name.
    QList<Company> elsewhere;
    // Lower-case name -> last sync, for this bridge's companies.
    QHash<QString, QDateTime> serverSynced;

    static RemoteCompanies read(const std::vector<Json>& records, const QString& bridgeId,
                                const QStringList& localNames, const QDateTime& now);
};
