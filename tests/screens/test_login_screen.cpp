#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "screens/login_screen.h"
#include "screens/tally_check_screen.h"
#include "services/cloud/api_service.h"
#include "services/shell/preferences.h"
#include "support/core/sim_process.h"
#include "support/services/fake_http_peer.h"
#include "support/ui/screen_fixture.h"
#include "ui/zk_button.h"
#include "ui/zk_error.h"

namespace {
const QString otp = QStringLiteral("135790");

FakeHttpPeer::Answer ok(const QByteArray& data)
{
    return {200, "{\"success\":true,\"data\":" + data + "}"};
}

// The login screen as the first page, and the way to drive it.
struct Login
{
    explicit Login(ScreenFixture& fixture) : fixture(fixture)
    {
        fixture.host.replaceAll([] { return new LoginScreen; });
    }

    LoginScreen* screen() const { return fixture.page<LoginScreen>(); }
    QLineEdit* mobile() const { return fixture.find<QLineEdit>(QStringLiteral("mobileField")); }
    QLineEdit* code() const { return fixture.find<QLineEdit>(QStringLiteral("codeField")); }
    ZkButton* main() const { return fixture.find<ZkButton>(QStringLiteral("mainButton")); }
    ZkError* error() const { return fixture.find<ZkError>(QStringLiteral("loginError")); }
    QString errorText() const { return error()->isVisible() ? error()->message() : QString(); }

    void press(QLineEdit* field, const QString& text)
    {
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // The number step done: the code step shown and idle.
    bool reachCodeStep(const QString& phone)
    {
        press(mobile(), phone);
        return QTest::qWaitFor([this] { return screen()->codeSent() && !screen()->busy(); }, 10000);
    }

    ScreenFixture& fixture;
};
} // namespace

class TestLoginScreen : public QObject
{
    Q_OBJECT

private slots:
    void mobileNumberNeedsTenDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("error");
        QTest::newRow("ten digits with a blank") << "98765 43210" << true << "";
        QTest::newRow("+91 and five digits") << "+91 12345" << false << "Enter a valid mobile number.";
        QTest::newRow("nine digits") << "987654321" << false << "Enter a valid mobile number.";
    }

    void mobileNumberNeedsTenDigits()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        QFETCH(QString, error);
        FakeHttpPeer cloud;
        cloud.script({ok("{}")});
        ScreenFixture fixture(cloud.baseUrl());
        Login login(fixture);
        login.press(login.mobile(), typed);
        if (sent) {
            QTRY_VERIFY_WITH_TIMEOUT(login.screen()->codeSent(), 10000);
            QCOMPARE(cloud.requests().size(), 1);
            // The number goes as typed, blank and all.
            QVERIFY(cloud.requests().first().body.contains("\"98765 43210\""));
        } else {
            QCOMPARE(login.errorText(), error);
            QVERIFY(!login.screen()->codeSent());
            QTest::qWait(100);
            QCOMPARE(cloud.requests().size(), 0);
        }
    }

    void codeStepRefusesShortCodesAndGoesBack()
    {
        FakeHttpPeer cloud;
        cloud.script({ok("{}")});
        ScreenFixture fixture(cloud.baseUrl());
        Login login(fixture);
        QVERIFY(login.reachCodeStep(QStringLiteral("9876543210")));
        QVERIFY(login.code()->isVisible());
        QVERIFY(!login.mobile()->isVisible());

        login.press(login.code(), QStringLiteral("123"));
        QCOMPARE(login.errorText(), QStringLiteral("Enter the 6-digit code."));
        QCOMPARE(cloud.requests().size(), 1);

        // The field takes digits only, six at most.
        login.code()->clear();
        QTest::keyClicks(login.code(), QStringLiteral("12a34567"));
        QCOMPARE(login.code()->text(), QStringLiteral("123456"));

        fixture.find<QAbstractButton>(QStringLiteral("linkButton"))->click();
        QVERIFY(!login.screen()->codeSent());
        QCOMPARE(login.errorText(), QString());
        QCOMPARE(login.mobile()->text(), QStringLiteral("9876543210"));
        QCOMPARE(login.code()->text(), QString());
    }

    void busyScreenIgnoresEnterAndButtons()
    {
        FakeHttpPeer cloud;
        cloud.script({ok("{}")});
        cloud.setAnswerDelayMs(600);
        ScreenFixture fixture(cloud.baseUrl());
        Login login(fixture);
        login.press(login.mobile(), QStringLiteral("9876543210"));
        QVERIFY(login.screen()->busy());
        QVERIFY(login.main()->isBusy());
        QVERIFY(!login.main()->isEnabled());
        QVERIFY(!fixture.find<QAbstractButton>(QStringLiteral("linkButton"))->isEnabled());
        QTest::keyClick(login.mobile(), Qt::Key_Return);
        login.main()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!login.screen()->busy(), 10000);
        QCOMPARE(cloud.requests().size(), 1);
    }

    void businessChoiceCancelledLeavesCodeStepIdle()
    {
        FakeHttpPeer cloud;
        cloud.answerHolding("\"code\"",
                            ok("{\"needs_selection\":true,\"select_token\":\"sel-1\",\"memberships\":"
                               "[{\"account_id\":\"acc-n\",\"account_label\":\"North Traders\"},7,"
                               "{\"account_id\":\"acc-s\"}]}"));
        cloud.script({ok("{}")});
        ScreenFixture fixture(cloud.baseUrl());
        Login login(fixture);
        QVERIFY(login.reachCodeStep(QStringLiteral("9876543210")));
        login.press(login.code(), QStringLiteral("654321"));
        QTRY_VERIFY_WITH_TIMEOUT(!login.screen()->busy(), 10000);

        QCOMPARE(fixture.dialogs.asked.size(), 1);
        const ScriptedDialogs::Asked& asked = fixture.dialogs.asked.first();
        QCOMPARE(asked.title, QStringLiteral("Choose a business"));
        QCOMPARE(asked.text, QStringLiteral("This PC will send the books of the business you pick."));
        QCOMPARE(asked.choices.size(), 2);
        QCOMPARE(asked.choices.at(0).label, QStringLiteral("North Traders"));
        QCOMPARE(asked.choices.at(1).label, QStringLiteral("Business"));
        QVERIFY(login.screen()->codeSent());
        QCOMPARE(login.errorText(), QString());
        QVERIFY(!ApiService::hasJwt());
        QCOMPARE(cloud.requests().size(), 2);
    }

    void verifyAnswerWithoutTokenStoresNothing()
    {
        FakeHttpPeer cloud;
        cloud.answerHolding("\"code\"", ok("{\"needs_selection\":false,\"user\":{\"account_id\":\"acc-1\"},"
                                           "\"bridge_id\":\"br-1\"}"));
        cloud.script({ok("{}")});
        ScreenFixture fixture(cloud.baseUrl());
        Login login(fixture);
        QVERIFY(login.reachCodeStep(QStringLiteral("9876543210")));
        login.press(login.code(), QStringLiteral("654321"));
        QTRY_VERIFY_WITH_TIMEOUT(!login.screen()->busy(), 10000);
        QCOMPARE(login.errorText(), QStringLiteral("Error: Exception: No token returned."));
        QVERIFY(!ApiService::hasJwt());
        QCOMPARE(Preferences::instance().get(QStringLiteral("account_id")), std::nullopt);
        QCOMPARE(Preferences::instance().get(QStringLiteral("bridge_id")), std::nullopt);
        QVERIFY(login.screen());
    }

    void signInKeepsTheSessionAndGoesToTheTallyCheck()
    {
        QTemporaryDir db;
        SimProcess sim(QStringLiteral("cloud-sim"),
                       {"--db", db.filePath(QStringLiteral("cloud.db")), "--port", "0", "--otp", otp});
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        ScreenFixture fixture(sim.baseUrl());
        Login login(fixture);
        QVERIFY(login.reachCodeStep(QStringLiteral("99999 99999")));
        login.press(login.code(), otp);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.page<TallyCheckScreen>() != nullptr, 10000);
        QVERIFY(ApiService::hasJwt());
        QVERIFY(!Preferences::instance().get(QStringLiteral("account_id")).value_or(QString()).isEmpty());
        const QString bridgeId = Preferences::instance().get(QStringLiteral("bridge_id")).value_or(QString());
        QVERIFY(!bridgeId.isEmpty());
        QCOMPARE(ApiService::bridgeId, std::optional<QString>(bridgeId));
        QCOMPARE(fixture.host.count(), 1);
    }
};

QTEST_MAIN(TestLoginScreen)
#include "test_login_screen.moc"
