#include <QTest>

#include "app/tray_icon.h"
#include "app/tray_status.h"

Q_DECLARE_METATYPE(TrayStatus::Kind)
Q_DECLARE_METATYPE(StatusCardState::Input)

namespace {
StatusCardState::Input working()
{
    StatusCardState::Input input;
    input.ready = true;
    input.tallyConnected = true;
    input.relayConnected = true;
    input.activeCount = 2;
    input.activeEverSynced = 2;
    input.now = QDateTime::currentDateTime();
    input.webSiteName = QStringLiteral("zentrik.in");
    return input;
}
} // namespace

// The tray says what the status card says, through the card's own choice.
class TestTrayStatus : public QObject
{
    Q_OBJECT

private slots:
    void followsTheStatusCard_data()
    {
        QTest::addColumn<StatusCardState::Input>("input");
        QTest::addColumn<TrayStatus::Kind>("kind");
        QTest::addColumn<QString>("toolTip");
        using Kind = TrayStatus::Kind;

        StatusCardState::Input starting = working();
        starting.ready = false;
        QTest::newRow("starting up") << starting << Kind::plain << "Zentrik Bridge — Starting up…";
        QTest::newRow("working") << working() << Kind::working << "Zentrik Bridge — Everything is working";
        StatusCardState::Input copying = working();
        copying.firstSyncRunning = true;
        copying.activeEverSynced = 1;
        copying.progress = 0.457;
        QTest::newRow("first sync") << copying << Kind::copying
                                    << "Zentrik Bridge — Copying your books (45%)";
        // TallyPrime closed wins over a first sync still shown as running.
        StatusCardState::Input closed = copying;
        closed.tallyConnected = false;
        QTest::newRow("TallyPrime closed")
            << closed << Kind::attention << "Zentrik Bridge — TallyPrime is closed";
        StatusCardState::Input offline = working();
        offline.relayConnected = false;
        QTest::newRow("cloud out of reach")
            << offline << Kind::attention << "Zentrik Bridge — Can't reach Zentrik";
        StatusCardState::Input none = working();
        none.activeCount = 0;
        none.activeEverSynced = 0;
        QTest::newRow("no company on") << none << Kind::attention << "Zentrik Bridge — No company is syncing";
    }

    void followsTheStatusCard()
    {
        QFETCH(StatusCardState::Input, input);
        QFETCH(TrayStatus::Kind, kind);
        QFETCH(QString, toolTip);
        const TrayStatus status = TrayStatus::of(StatusCardState::choose(input));
        QCOMPARE(status.kind, kind);
        QCOMPARE(status.toolTip, toolTip);
    }

    // Each kind is told apart at the tray's smallest size.
    void everyKindHasItsOwnIcon()
    {
        using Kind = TrayStatus::Kind;
        QList<QImage> seen;
        for (Kind kind : {Kind::plain, Kind::working, Kind::copying, Kind::attention}) {
            const QImage image = TrayIcon::iconOf(kind).pixmap(16, 16).toImage();
            QCOMPARE(image.size(), QSize(16, 16));
            QVERIFY2(!seen.contains(image), qPrintable(QString::number(int(kind))));
            seen << image;
        }
    }
};

QTEST_MAIN(TestTrayStatus)
#include "test_tray_status.moc"
