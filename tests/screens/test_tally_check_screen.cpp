#include <QTest>

#include "screens/check_row.h"
#include "screens/company_setup_screen.h"
#include "screens/tally_check_screen.h"
#include "services/addon/tdl_manager.h"
#include "support/core/sim_process.h"
#include "support/services/addon_fixture.h"
#include "support/services/sim_admin.h"
#include "support/ui/screen_fixture.h"
#include "ui/dialog_folder_picker.h"
#include "ui/setup_heading.h"

namespace {
// The check screen on a private world: TallyPrime's folder found or not,
// tally-sim answering or not, the add-on loaded in it or not.
struct Check
{
    explicit Check(const QString& tallyUrl, bool installed)
        : fixture(QStringLiteral("http://127.0.0.1:1"), tallyUrl)
    {
        if (installed)
            folder = addon.install(QStringLiteral("drive_c/Program Files/TallyPrime"));
        TdlManager::useInstance(&addon.manager());
        fixture.host.replaceAll([] { return new TallyCheckScreen(QStringLiteral("98765 43210")); });
    }

    ~Check() { TdlManager::useInstance(nullptr); }

    TallyCheckScreen* screen() const { return fixture.page<TallyCheckScreen>(); }
    CheckRow* row(const char* name) const { return fixture.find<CheckRow>(QString::fromLatin1(name)); }
    bool shown(const char* name) const
    {
        QWidget* widget = fixture.find(QString::fromLatin1(name));
        return widget && widget->isVisible();
    }
    bool settle() const
    {
        return QTest::qWaitFor([this] { return screen() && !screen()->checking(); }, 15000);
    }

    AddonFixture addon;
    ScreenFixture fixture;
    QString folder;
};

const QStringList openSteps{
    QStringLiteral("Open TallyPrime on this PC and open your company."),
    QStringLiteral(
        "Already open? In TallyPrime press F1 › Settings › Connectivity, set \"TallyPrime acts as\" to "
        "Both and Port to 9000.")};
} // namespace

class TestTallyCheckScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TallyCheckScreen::recheckEvery = std::chrono::milliseconds(300); }

    void installedButClosed()
    {
        Check check(QStringLiteral("http://127.0.0.1:1"), true);
        QVERIFY(check.settle());
        QCOMPARE(check.row("installedRow")->mark(), ZkMark::ok);
        QCOMPARE(check.row("installedRow")->detail(), QStringLiteral("Found in ") + check.folder);
        QCOMPARE(check.row("answeringRow")->mark(), ZkMark::warn);
        QCOMPARE(check.row("answeringRow")->steps(), openSteps);
        QCOMPARE(check.row("addonRow")->mark(), ZkMark::wait);
        QCOMPARE(check.row("addonRow")->detail(), QStringLiteral("Checked once TallyPrime answers."));
        QVERIFY(check.shown("checkAgainButton"));
        QVERIFY(check.shown("helpButton"));
        QVERIFY(!check.shown("continueButton"));
        QVERIFY(!check.shown("continueAnywayButton"));
        QVERIFY(!check.shown("chooseFolderButton"));
        QCOMPARE(check.fixture.find<SetupHeading>()->title(),
                 QStringLiteral("Finding TallyPrime on this PC"));
    }

    void openWithoutTheAddonOffersContinueAnyway()
    {
        SimProcess tally(QStringLiteral("tally-sim"),
                         {"--port", "0", "--companies", "1", "--vouchers", "20"});
        QVERIFY2(tally.start(), qPrintable(tally.output()));
        SimAdmin(tally.baseUrl()).post(QStringLiteral("/__admin/addon"), {{"loaded", false}});
        Check check(tally.baseUrl(), true);
        QVERIFY(check.settle());
        QCOMPARE(check.row("answeringRow")->mark(), ZkMark::ok);
        QCOMPARE(check.row("answeringRow")->detail(), QStringLiteral("Connected on port 9000."));
        QCOMPARE(check.row("addonRow")->mark(), ZkMark::warn);
        QCOMPARE(check.row("addonRow")->steps(),
                 QStringList{"We have added it — close TallyPrime and open it again once so it loads."});
        QVERIFY(check.shown("continueAnywayButton"));
        QVERIFY(check.shown("checkAgainButton"));

        // The add-on loads: the screen sees it by itself and lets the user on.
        SimAdmin(tally.baseUrl()).post(QStringLiteral("/__admin/addon"), {{"loaded", true}});
        QTRY_VERIFY_WITH_TIMEOUT(check.screen()->allFine(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(check.shown("continueButton"), 5000);
        QVERIFY(!check.shown("checkAgainButton"));
        QCOMPARE(check.fixture.find<SetupHeading>()->title(), QStringLiteral("TallyPrime is ready"));
        check.fixture.find<QAbstractButton>(QStringLiteral("continueButton"))->click();
        QVERIFY(check.fixture.page<CompanySetupScreen>());
    }

    void nothingInstalledWaitsOnTheLaterRows()
    {
        SimProcess tally(QStringLiteral("tally-sim"),
                         {"--port", "0", "--companies", "1", "--vouchers", "20"});
        QVERIFY2(tally.start(), qPrintable(tally.output()));
        Check check(tally.baseUrl(), false);
        QVERIFY(check.settle());
        QCOMPARE(check.row("installedRow")->mark(), ZkMark::warn);
        QCOMPARE(check.row("installedRow")->detail(),
                 QStringLiteral(
                     "We couldn't find TallyPrime. If it is installed in an unusual folder, choose it."));
        QVERIFY(check.shown("chooseFolderButton"));
        // TallyPrime answers, but the rows after a failed one only wait.
        QCOMPARE(check.row("answeringRow")->mark(), ZkMark::wait);
        QCOMPARE(check.row("addonRow")->mark(), ZkMark::wait);
        QVERIFY(!check.shown("continueAnywayButton"));
    }

    void chosenFolderIsDeployedAndCheckedAgain()
    {
        Check check(QStringLiteral("http://127.0.0.1:1"), false);
        QVERIFY(check.settle());
        const QString chosen = check.addon.install(QStringLiteral("elsewhere/Tally Prime"));
        check.fixture.dialogs.folder = chosen;
        DialogFolderPicker picker;
        check.addon.manager().setFolderPicker(&picker);
        check.fixture.find<QAbstractButton>(QStringLiteral("chooseFolderButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(check.row("installedRow")->mark(), ZkMark::ok, 10000);
    }
};

QTEST_MAIN(TestTallyCheckScreen)
#include "test_tally_check_screen.moc"
