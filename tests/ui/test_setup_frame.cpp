#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "ui/setup_frame.h"
#include "ui/setup_step_row.h"
#include "ui/zk_button.h"

class TestSetupFrame : public QObject
{
    Q_OBJECT

private slots:
    void doneLabelsReplaceTheNamesOfDoneSteps()
    {
        SetupFrame frame(3, {QStringLiteral("Signed in as 98765 43210")}, new QWidget);
        const auto row = [&frame](int n) {
            return frame.findChild<SetupStepRow*>(QStringLiteral("stepRow%1").arg(n));
        };
        QCOMPARE(row(1)->label(), QStringLiteral("Signed in as 98765 43210"));
        QCOMPARE(row(1)->state(), SetupStepRow::State::done);
        QCOMPARE(row(2)->label(), QStringLiteral("Find TallyPrime"));
        QCOMPARE(row(2)->state(), SetupStepRow::State::done);
        QCOMPARE(row(3)->label(), QStringLiteral("Your companies"));
        QCOMPARE(row(3)->state(), SetupStepRow::State::now);
        QCOMPARE(row(4)->state(), SetupStepRow::State::next);
    }

    void panelMovesToTheSideAt720Pixels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("719") << 719 << false;
        QTest::newRow("720") << 720 << true;
    }

    void panelMovesToTheSideAt720Pixels()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        SetupFrame frame(1, {}, new QWidget, QStringLiteral("Nothing connects into this PC."));
        frame.resize(width, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.isWide(), wide);
        auto* panel = frame.findChild<QWidget*>(QStringLiteral("setupPanel"));
        QCOMPARE(frame.findChild<QLabel*>(QStringLiteral("setupFooter"))->isVisible(), wide);
        if (wide) {
            QCOMPARE(panel->width(), 248);
            QCOMPARE(panel->height(), 600);
        } else {
            QCOMPARE(panel->width(), width);
            QVERIFY(panel->height() < 200);
        }
    }

    void busyButtonShowsOnlyTheSpinnerAndTakesNoPress()
    {
        ZkButton button(QStringLiteral("Send code"));
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        button.show();
        button.setBusy(true);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks.size(), 0);
        QVERIFY(!button.isEnabled());
        button.setBusy(false);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
        // Without an action it stays disabled, busy or not.
        button.setAvailable(false);
        button.setBusy(true);
        button.setBusy(false);
        QVERIFY(!button.isEnabled());
    }
};

QTEST_MAIN(TestSetupFrame)
#include "test_setup_frame.moc"
