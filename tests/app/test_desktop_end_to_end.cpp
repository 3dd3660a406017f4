#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include "screens/company_line.h"
#include "screens/company_setup_screen.h"
#include "screens/home_screen.h"
#include "screens/login_screen.h"
#include "screens/tally_check_screen.h"
#include "services/addon/tdl_manager.h"
#include "services/runtime/activity_log.h"
#include "services/runtime/bridge_manager.h"
#include "support/core/sim_process.h"
#include "support/services/addon_fixture.h"
#include "support/services/cloud_fixture.h"
#include "support/services/sim_admin.h"
#include "support/ui/screen_fixture.h"

namespace {
bool logHolds(const QString& text)
{
    for (const QString& line : ActivityLog::instance().lines())
        if (line.contains(text))
            return true;
    return false;
}

QString contra(const QString& company)
{
    return QStringLiteral(
               "<ENVELOPE><HEADER><TALLYREQUEST>Import "
               "Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA><REQUESTDESC>"
               "<REPORTNAME>Vouchers</REPORTNAME><STATICVARIABLES><SVCURRENTCOMPANY>%1</SVCURRENTCOMPANY>"
               "</STATICVARIABLES></REQUESTDESC><REQUESTDATA><TALLYMESSAGE><VOUCHER REMOTEID=\"phone-e2e-1\" "
               "VCHTYPE=\"Contra\" ACTION=\"Create\"><DATE>%2</DATE><VOUCHERTYPENAME>Contra</VOUCHERTYPENAME>"
               "<NARRATION>From the phone</NARRATION><ALLLEDGERENTRIES.LIST><LEDGERNAME>State Bank of India"
               "</LEDGERNAME><ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE><AMOUNT>-2500.00</AMOUNT>"
               "</ALLLEDGERENTRIES.LIST><ALLLEDGERENTRIES.LIST><LEDGERNAME>Cash</"
               "LEDGERNAME><ISDEEMEDPOSITIVE>No"
               "</ISDEEMEDPOSITIVE><AMOUNT>2500.00</AMOUNT></ALLLEDGERENTRIES.LIST></VOUCHER></TALLYMESSAGE>"
               "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>")
        .arg(company.toHtmlEscaped(), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
}
} // namespace

// The whole program as a person meets it, on the emulators: sign in, the
// TallyPrime check, the companies, home, the first sync, and an entry from
// the phone arriving in TallyPrime.
class TestDesktopEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void fromSignInToAPhoneEntryInTallyPrime()
    {
        BridgeHomeScreen::timing.scale = 0.05;
        TallyCheckScreen::recheckEvery = std::chrono::milliseconds(300);
        SimProcess tally(QStringLiteral("tally-sim"),
                         {"--port", "0", "--companies", "1", "--vouchers", "60"});
        QVERIFY2(tally.start(), qPrintable(tally.output()));
        AddonFixture addon;
        addon.install(QStringLiteral("drive_c/Program Files/TallyPrime"));
        TdlManager::useInstance(&addon.manager());
        ScreenFixture fixture(QStringLiteral("http://127.0.0.1:1"), tally.baseUrl());
        CloudFixture cloud;
        QVERIFY2(cloud.start(), qPrintable(cloud.output()));
        ScreenFixture::resetProcessState();
        ApiService::setBaseUrl(cloud.baseUrl());

        fixture.host.replaceAll([] { return new LoginScreen; });
        fixture.find<QLineEdit>(QStringLiteral("mobileField"))->setText(CloudFixture::demoPhone);
        fixture.find<QAbstractButton>(QStringLiteral("mainButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(fixture.find<QLineEdit>(QStringLiteral("codeField"))->isVisible(), 10000);
        fixture.find<QLineEdit>(QStringLiteral("codeField"))->setText(CloudFixture::otp);
        fixture.find<QAbstractButton>(QStringLiteral("mainButton"))->click();

        QTRY_VERIFY_WITH_TIMEOUT(fixture.page<TallyCheckScreen>(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.page<TallyCheckScreen>()->allFine(), 15000);
        fixture.find<QAbstractButton>(QStringLiteral("continueButton"))->click();

        QTRY_VERIFY_WITH_TIMEOUT(fixture.page<CompanySetupScreen>(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.page<CompanySetupScreen>()->looking(), 15000);
        auto* row = fixture.find<CompanyLine>(QStringLiteral("companyRow"));
        QVERIFY(row);
        const QString company = row->name();
        row->click();
        fixture.find<QAbstractButton>(QStringLiteral("startButton"))->click();

        QTRY_VERIFY_WITH_TIMEOUT(fixture.page<BridgeHomeScreen>(), 5000);
        BridgeHomeScreen* home = fixture.page<BridgeHomeScreen>();
        QVERIFY(home->firstRun());
        QTRY_VERIFY_WITH_TIMEOUT(home->manager()->syncStatus().value(company).hasEverSynced, 90000);

        const qint64 job = cloud.enqueueRelayJob(company, QStringLiteral("voucher"),
                                                 QStringLiteral("Contra from the phone"), contra(company));
        QVERIFY(job > 0);
        nlohmann::ordered_json result;
        QVERIFY(cloud.waitForRelayResult(job, result, 30000));
        QCOMPARE(
            QString::fromStdString(result.value("result_status", std::string(result.value("status", "")))),
            QStringLiteral("done"));
        QTRY_VERIFY_WITH_TIMEOUT(
            logHolds(QStringLiteral("[Relay] Result posted for command %1: done").arg(job)), 10000);
        const QJsonObject imports =
            SimAdmin(tally.baseUrl()).get(QStringLiteral("/__admin/imports?match=phone-e2e-1"));
        QCOMPARE(imports.value(QStringLiteral("imports")).toArray().size(), 1);
        TdlManager::useInstance(nullptr);
    }
};

QTEST_MAIN(TestDesktopEndToEnd)
#include "test_desktop_end_to_end.moc"
