#include <QTest>

#include "screens/status_card.h"
#include "ui/zk_button.h"

// The status card's two layouts: side by side when wide; mark and button
// above the text when narrow.
class TestStatusCard : public QObject
{
    Q_OBJECT

private slots:
    void layoutFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("buttonBesideText");
        QTest::newRow("wide") << 800 << true;
        QTest::newRow("at the breakpoint") << 560 << true;
        QTest::newRow("narrow") << 480 << false;
        QTest::newRow("narrow after wide") << -480 << false;
    }

    void layoutFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, buttonBesideText);
        StatusCard card;
        StatusCardState::Input input;
        input.ready = true;
        input.tallyConnected = true;
        input.relayConnected = true;
        input.activeCount = 1;
        input.webSiteName = QStringLiteral("zentrik.in");
        card.show(StatusCardState::choose(input), true, true, true);
        if (width < 0) {
            card.resize(800, 300);
            card.QWidget::show();
            QApplication::processEvents();
            width = -width;
        }
        card.resize(width, 300);
        card.QWidget::show();
        QApplication::processEvents();
        card.adjustSize();
        card.resize(width, card.height());
        QApplication::processEvents();
        auto* title = card.findChild<QWidget*>(QStringLiteral("statusTitle"));
        const QRect button = card.syncAllButton()->geometry().translated(
            card.syncAllButton()->parentWidget()->mapTo(&card, QPoint()));
        const QRect text = title->geometry().translated(title->parentWidget()->mapTo(&card, QPoint()));
        QVERIFY(button.isValid() && text.isValid());
        if (buttonBesideText) {
            QVERIFY2(button.left() > text.right(), "the button is not right of the text");
        } else {
            QVERIFY2(button.bottom() < text.top(), "the button is not above the text");
            QVERIFY2(button.right() <= card.width(), "the button is cut off");
        }
    }
};

QTEST_MAIN(TestStatusCard)
#include "test_status_card.moc"
