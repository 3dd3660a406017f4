#include "core/cloud/remote_companies.h"

#include <algorithm>

#include <QSet>

#include "core/cloud/api_response_reader.h"
#include "core/values/time_words.h"

namespace {
QString textOf(const RemoteCompanies::Json& record, const char* key)
{
    return record.is_object() ? ApiResponseReader::text(record, key).value_or(QString()).trimmed()
                              : QString();
}
} // namespace

RemoteCompanies RemoteCompanies::read(const std::vector<Json>& records, const QString& bridgeId,
                                      const QStringList& localNames, const QDateTime& now)
{
    RemoteCompanies result;
    QSet<QString> local;
    for (const QString& name : localNames)
        local.insert(name.trimmed().toLower());
    QSet<QString> taken;
    for (const Json& record : records) {
        const QString name = textOf(record, "company_name");
        const QString owner = textOf(record, "bridge_id");
        const QString key = name.toLower();
        if (!name.isEmpty() && owner == bridgeId) {
            if (const auto synced = TimeWords::cloudTime(textOf(record, "last_synced_at")))
                result.serverSynced.insert(key, *synced);
            continue;
        }
        if (name.isEmpty() || local.contains(key))
            continue;
        const QString seen = owner + QLatin1Char('|') + key;
        if (taken.contains(seen))
            continue;
        taken.insert(seen);
        const std::optional<QDateTime> active = TimeWords::cloudTime(textOf(record, "machine_last_active"));
        Company company;
        company.companyName = name;
        company.machineName = textOf(record, "machine_name");
        company.online = textOf(record, "machine_status") == QLatin1String("online") && active &&
                         active->secsTo(now) < 600;
        company.lastSyncedAt = TimeWords::cloudTime(textOf(record, "last_synced_at"));
        result.elsewhere.append(company);
    }
    std::stable_sort(result.elsewhere.begin(), result.elsewhere.end(),
                     [](const Company& a, const Company& b) {
                         if (a.machineName != b.machineName)
                             return a.machineName < b.machineName;
                         return a.companyName < b.companyName;
                     });
    return result;
}
