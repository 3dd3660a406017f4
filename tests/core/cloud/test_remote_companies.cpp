#include <QTest>

#include "core/cloud/remote_companies.h"

namespace {
using Json = RemoteCompanies::Json;
const QDateTime now(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
} // namespace

class TestRemoteCompanies : public QObject
{
    Q_OBJECT

private slots:
    void otherPcsCompaniesOnceEachAndNoneThatIsHere()
    {
        const std::vector<Json> records{
            {{"company_name", "Kapoor & Sons"},
             {"bridge_id", "me"},
             {"last_synced_at", "2026-03-05 11:00:00"}},
            // Synced here and by another PC too: shown with this PC only.
            {{"company_name", "kapoor & sons "}, {"bridge_id", "other"}, {"machine_name", "Shop"}},
            {{"company_name", "Iyer Traders"},
             {"bridge_id", "b2"},
             {"machine_name", "Godown PC"},
             {"machine_status", "online"},
             {"machine_last_active", "2026-03-05 11:55:00"}},
            {{"company_name", "IYER TRADERS"}, {"bridge_id", "b2"}, {"machine_name", "Godown PC"}},
            {{"company_name", "Nair Spices"},
             {"bridge_id", "b3"},
             {"machine_status", "online"},
             {"machine_last_active", "2026-03-05 11:00:00"},
             {"last_synced_at", "1970-01-01 00:00:00"}},
            {{"company_name", "  "}, {"bridge_id", "b4"}},
            {{"bridge_id", 7}},
        };
        const RemoteCompanies read =
            RemoteCompanies::read(records, QStringLiteral("me"), {QStringLiteral("Kapoor & Sons")}, now);
        QCOMPARE(read.elsewhere.size(), 2);
        // By PC name first: the unnamed PC sorts before "Godown PC".
        QCOMPARE(read.elsewhere.at(0).companyName, QStringLiteral("Nair Spices"));
        QCOMPARE(read.elsewhere.at(0).machineName, QString());
        QVERIFY(!read.elsewhere.at(0).online); // last active an hour ago
        QVERIFY(!read.elsewhere.at(0).lastSyncedAt);
        QCOMPARE(read.elsewhere.at(1).companyName, QStringLiteral("Iyer Traders"));
        QVERIFY(read.elsewhere.at(1).online);
        QCOMPARE(read.serverSynced.value(QStringLiteral("kapoor & sons")),
                 QDateTime(QDate(2026, 3, 5), QTime(11, 0), Qt::UTC).toLocalTime());
    }
};

QTEST_MAIN(TestRemoteCompanies)
#include "test_remote_companies.moc"
