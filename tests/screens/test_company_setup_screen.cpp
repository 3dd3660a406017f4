#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include "platform/autostart.h"
#include "screens/company_line.h"
#include "screens/company_setup_screen.h"
#include "screens/home_screen.h"
#include "screens/login_screen.h"
#include "services/cloud/api_service.h"
#include "services/shell/preferences.h"
#include "services/shell/sync_selection.h"
#include "support/core/sim_process.h"
#include "support/services/api_service_test_access.h"
#include "support/services/fake_http_peer.h"
#include "support/services/sim_admin.h"
#include "support/ui/screen_fixture.h"
#include "ui/zk_button.h"
#include "ui/zk_error.h"

namespace {
// tally-sim with `companies` on disk, (K+1)/2 of them open.
struct Tally
{
    // Port 0 lets the simulator choose its port, read back later through sim.baseUrl().
    explicit Tally(int companies)
        : sim(QStringLiteral("tally-sim"),
              {"--port", "0", "--companies", QString::number(companies), "--vouchers", "20"})
    {
    }
    bool start() { return sim.start(); }
    // Asks the admin endpoint for every company and keeps the names flagged open, in the order
    // listed.
    QStringList openNames() const
    {
        QStringList names;
        const QJsonArray companies = SimAdmin(sim.baseUrl())
                                         .get(QStringLiteral("/__admin/companies"))
                                         .value(QStringLiteral("companies"))
                                         .toArray();
        for (const QJsonValue& company : companies)
            if (company.toObject().value(QStringLiteral("open")).toBool())
                names << company.toObject().value(QStringLiteral("name")).toString();
        return names;
    }
    // Posts the list as the set of open companies; tickedCompanyClosedLeavesTheTicks shows a
    // company left out becomes closed.
    void open(const QStringList& names) const
    {
        SimAdmin(sim.baseUrl())
            .post(QStringLiteral("/__admin/companies"), {{"open", QJsonArray::fromStringList(names)}});
    }
    SimProcess sim;
};

struct Setup
{
    // openNow false delays creating the screen, so a test can first set the token and bridge id
    // the screen should see from the start.
    Setup(const QString& cloudUrl, const QString& tallyUrl, bool openNow = true) : fixture(cloudUrl, tallyUrl)
    {
        if (openNow)
            open();
    }

    void open()
    {
        // replaceAll leaves the new screen as the only page in the host.
        fixture.host.replaceAll([] { return new CompanySetupScreen; });
    }

    CompanySetupScreen* screen() const { return fixture.page<CompanySetupScreen>(); }
    // Company rows are found by object name under the top page; the all-companies row has its own
    // name and is not among them.
    QList<CompanyLine*> rows() const
    {
        return fixture.host.top()->findChildren<CompanyLine*>(QStringLiteral("companyRow"));
    }
    CompanyLine* row(const QString& name) const
    {
        for (CompanyLine* line : rows())
            if (line->name() == name)
                return line;
        return nullptr;
    }
    CompanyLine* allRow() const { return fixture.find<CompanyLine>(QStringLiteral("allCompaniesRow")); }
    ZkButton* start() const { return fixture.find<ZkButton>(QStringLiteral("startButton")); }
    QString status() const { return fixture.find<QLabel>(QStringLiteral("companyStatus"))->text(); }
    // Waits up to 15 s for the screen to exist and stop looking; false means the lookup never
    // ended.
    bool looked() const
    {
        return QTest::qWaitFor([this] { return screen() && !screen()->looking(); }, 15000);
    }

    ScreenFixture fixture;
};
} // namespace

class TestCompanySetupScreen : public QObject
{
    Q_OBJECT

private slots:
    void oneOpenCompanyHasNoAllRow()
    {
        // One company on disk gives one open company, so no all-companies row is shown.
        Tally tally(1);
        QVERIFY2(tally.start(), qPrintable(tally.sim.output()));
        Setup setup(QStringLiteral("http://127.0.0.1:1"), tally.sim.baseUrl());
        QVERIFY(setup.looked());
        QCOMPARE(setup.rows().size(), 1);
        QVERIFY(!setup.allRow());
        QCOMPARE(setup.status(), QStringLiteral("Open in TallyPrime now · 0 of 1 ticked"));
        QCOMPARE(setup.start()->text(), QStringLiteral("Continue without syncing"));
        // Ticking the only row turns "Continue without syncing" into a one-company start label.
        setup.rows().first()->click();
        QCOMPARE(setup.start()->text(), QStringLiteral("Start sync · 1 company"));
    }

    void allCompaniesRowTicksAndShowsTheMixedState()
    {
        // Five companies on disk leave three open and two closed, hence three rows and the note
        // about two more.
        Tally tally(5);
        QVERIFY2(tally.start(), qPrintable(tally.sim.output()));
        Setup setup(QStringLiteral("http://127.0.0.1:1"), tally.sim.baseUrl());
        QVERIFY(setup.looked());
        QCOMPARE(setup.rows().size(), 3);
        QVERIFY(setup.allRow());
        QCOMPARE(
            setup.fixture.find<QLabel>(QStringLiteral("closedNote"))->text(),
            QStringLiteral("2 more companies are on this PC but not open in TallyPrime. Open one there any "
                           "time and turn it on from the Bridge."));
        // One of three ticked puts the all row in the mixed state; clicking it then ticks all
        // three, and a second click clears every tick.
        setup.rows().at(1)->click();
        QCOMPARE(setup.allRow()->state(), Qt::PartiallyChecked);
        setup.allRow()->click();
        QCOMPARE(setup.allRow()->state(), Qt::Checked);
        QCOMPARE(setup.screen()->tickedNames().size(), 3);
        QCOMPARE(setup.start()->text(), QStringLiteral("Start sync · 3 companies"));
        setup.allRow()->click();
        QCOMPARE(setup.allRow()->state(), Qt::Unchecked);
        QVERIFY(setup.screen()->tickedNames().isEmpty());
    }

    void tickedCompanyClosedLeavesTheTicks()
    {
        Tally tally(3);
        QVERIFY2(tally.start(), qPrintable(tally.sim.output()));
        Setup setup(QStringLiteral("http://127.0.0.1:1"), tally.sim.baseUrl());
        QVERIFY(setup.looked());
        const QStringList open = tally.openNames();
        QCOMPARE(open.size(), 2);
        setup.allRow()->click();
        QCOMPARE(setup.start()->text(), QStringLiteral("Start sync · 2 companies"));
        // Only the first company stays open; after looking again its tick survives and the closed
        // one's is gone.
        tally.open({open.first()});
        setup.fixture.find<QAbstractButton>(QStringLiteral("lookAgainButton"))->click();
        QVERIFY(setup.looked());
        QCOMPARE(setup.screen()->tickedNames(), QStringList{open.first()});
        QCOMPARE(setup.start()->text(), QStringLiteral("Start sync · 1 company"));
    }

    void companyAlreadyOnZentrikIsTickedWhenTheCloudAnswersLast()
    {
        Tally tally(3);
        QVERIFY2(tally.start(), qPrintable(tally.sim.output()));
        const QStringList open = tally.openNames();
        FakeHttpPeer cloud;
        // The cloud lists the last open company upper-cased with two leading blanks under this
        // bridge's id br-7, and the first company under another bridge.
        const QByteArray name = open.last().toUpper().toUtf8();
        cloud.script({{200, "{\"success\":true,\"data\":[{\"company_name\":\"  " + name +
                                "\",\"bridge_id\":\"br-7\"},{\"company_name\":\"" + open.first().toUtf8() +
                                "\",\"bridge_id\":\"br-other\"}]}"}});
        // The 800 ms delay lets the tally lookup finish first, so the cloud answer has to reach
        // rows already shown.
        cloud.setAnswerDelayMs(800);
        Setup setup(cloud.baseUrl(), tally.sim.baseUrl(), false);
        // A token far from its end, so that no renewal comes first.
        const QByteArray claims = QByteArray("{\"exp\":4102444800}").toBase64(QByteArray::Base64UrlEncoding);
        ApiServiceTestAccess::holdToken(QStringLiteral("e30.") + QString::fromLatin1(claims) +
                                        QStringLiteral(".sig"));
        // Token and bridge id are set before setup.open(), so the new screen starts with them.
        ApiService::bridgeId = QStringLiteral("br-7");
        setup.open();
        QVERIFY(setup.looked());
        // Nothing is ticked when the lookup ends; the tick appears only after the delayed cloud
        // answer, so case and blanks are ignored when names are matched.
        QVERIFY(setup.screen()->tickedNames().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(setup.screen()->tickedNames(), QStringList{open.last()}, 10000);
        QVERIFY(setup.row(open.last())->alreadySynced());
        // A company listed under another bridge id is not marked as already synced.
        QVERIFY(!setup.row(open.first())->alreadySynced());
    }

    void blankPcNameDisablesStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces") << "   " << false;
        QTest::newRow("a name") << "Front desk" << true;
    }

    void blankPcNameDisablesStart()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        // Nothing answers here, so whether start is enabled rests on the name alone, with no
        // company ticked.
        Setup setup(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("http://127.0.0.1:1"));
        QCOMPARE(setup.fixture.find<QLineEdit>(QStringLiteral("pcNameField"))->text(),
                 QStringLiteral("My Office PC"));
        setup.fixture.find<QLineEdit>(QStringLiteral("pcNameField"))->setText(name);
        // Empty and all-space names disable the button; any other text enables it.
        QCOMPARE(setup.start()->isEnabled(), enabled);
    }

    void tallyNotAnsweringShowsTheAmberCard()
    {
        Setup setup(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("http://127.0.0.1:1"));
        QVERIFY(setup.looked());
        // Nothing answers on port 1, so the empty card shows its message.
        QWidget* card = setup.fixture.find(QStringLiteral("emptyCard"));
        QVERIFY(card->isVisible());
        QCOMPARE(
            setup.fixture.find<QLabel>(QStringLiteral("emptyText"))->text(),
            QStringLiteral("TallyPrime isn't answering. Open it, open your company, then press Look again."));
    }

    void startWithoutASessionSaysSo()
    {
        Setup setup(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("http://127.0.0.1:1"));
        // No token is held here, so the start request fails and the error shows the service's
        // message.
        setup.start()->click();
        QTRY_VERIFY_WITH_TIMEOUT(setup.fixture.find<ZkError>(QStringLiteral("startError"))->isVisible(),
                                 5000);
        QCOMPARE(setup.fixture.find<ZkError>(QStringLiteral("startError"))->message(),
                 QStringLiteral("Could not start: User not logged in"));
        QVERIFY(setup.screen());
        // The name and the (empty) selection are kept even so.
        QCOMPARE(Preferences::instance().get(QStringLiteral("pc_name")),
                 std::optional<QString>("My Office PC"));
    }

    void startStoresTheChoiceAndGoesHome()
    {
        Tally tally(3);
        QVERIFY2(tally.start(), qPrintable(tally.sim.output()));
        Setup setup(QStringLiteral("http://127.0.0.1:1"), tally.sim.baseUrl());
        QVERIFY(setup.looked());
        const QStringList open = tally.openNames();
        setup.row(open.last())->click();
        // The token and bridge id are set after the lookup, just before start is pressed.
        ApiServiceTestAccess::holdToken(QStringLiteral("token"));
        ApiService::bridgeId = QStringLiteral("br-9");
        setup.fixture.find<QLineEdit>(QStringLiteral("pcNameField"))
            ->setText(QStringLiteral("  Counter PC "));
        setup.start()->click();
        // Start replaces the setup screen with the home screen, which gets the bridge id, the
        // trimmed PC name and the first-run flag.
        QTRY_VERIFY_WITH_TIMEOUT(setup.fixture.page<BridgeHomeScreen>(), 5000);
        const auto* home = setup.fixture.page<BridgeHomeScreen>();
        QCOMPARE(home->bridgeId(), QStringLiteral("br-9"));
        QCOMPARE(home->pcName(), QStringLiteral("Counter PC"));
        QVERIFY(home->firstRun());
        QCOMPARE(Preferences::instance().get(QStringLiteral("bridge_id")), std::optional<QString>("br-9"));
        QVERIFY(SyncSelection::instance().isOn(open.last()));
        // Starting with the PC is on from now on.
        QVERIFY(Autostart::isOn());
        // Only the ticked company is switched on in the sync selection.
        QVERIFY(!SyncSelection::instance().isOn(open.first()));
    }

    void signOutClearsTheSessionAndShowsSignIn()
    {
        Setup setup(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("http://127.0.0.1:1"));
        Preferences::instance().set(QStringLiteral("pc_name"), QStringLiteral("Shop PC"));
        ApiServiceTestAccess::holdToken(QStringLiteral("token"));
        setup.fixture.find<QAbstractButton>(QStringLiteral("signOutButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(setup.fixture.page<LoginScreen>(), 5000);
        // Sign out leaves the login screen as the only page and drops the token, but keeps the
        // stored PC name.
        QCOMPARE(setup.fixture.host.count(), 1);
        QVERIFY(!ApiService::hasJwt());
        QCOMPARE(Preferences::instance().get(QStringLiteral("pc_name")), std::optional<QString>("Shop PC"));
    }
};

QTEST_MAIN(TestCompanySetupScreen)
#include "test_company_setup_screen.moc"
