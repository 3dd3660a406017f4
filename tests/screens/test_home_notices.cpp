/*
 * Checks when HomeNotices raises a desktop note and what the note says, using FakeNotifier to
 * record each notify call. syncFinished takes one company's sync result at a time, and the rows
 * check that repeated failures of one company give one note naming it. entryFailed turns one
 * refused entry into one note with a fixed title and a sentence built from the company, the
 * entry's label and the reason, with the reason tidied.
 */
#include <QTest>

#include "screens/home_notices.h"
#include "ui/desktop_notifier.h"

namespace {
// Keeps every title and text in call order, so a test can read them back after driving
// HomeNotices.
struct FakeNotifier : DesktopNotifier
{
    struct Note
    {
        QString title;
        QString text;
    };
    void notify(const QString& title, const QString& text) override { notes.append({title, text}); }
    QList<Note> notes;
};
} // namespace

// When the bridge speaks up on the desktop, and what it says.
class TestHomeNotices : public QObject
{
    Q_OBJECT

private slots:
    // Events "A-" (a sync of company A failed) and "A+" (it finished), in
    // order; the companies named in notes, in order.
    void syncFailuresInARow_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("noted");
        QTest::newRow("one failure") << QStringList{"A-"} << QStringList{};
        QTest::newRow("two in a row") << QStringList{"A-", "A-"} << QStringList{"A"};
        QTest::newRow("once per streak") << QStringList{"A-", "A-", "A-", "A-"} << QStringList{"A"};
        QTest::newRow("a success between") << QStringList{"A-", "A+", "A-"} << QStringList{};
        // Three failures give one note; the success ends that streak, and the two failures after
        // it give a second note.
        QTest::newRow("a new streak after a success")
            << QStringList{"A-", "A-", "A-", "A+", "A-", "A-"} << QStringList{"A", "A"};
        // A's two failures count as in a row although B's results come between them, while B's
        // success breaks its own pair.
        QTest::newRow("companies counted apart")
            << QStringList{"A-", "B-", "B+", "A-", "B-"} << QStringList{"A"};
        QTest::newRow("successes only") << QStringList{"A+", "A+"} << QStringList{};
    }

    void syncFailuresInARow()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, noted);
        FakeNotifier notifier;
        HomeNotices notices(&notifier);
        for (const QString& event : events)
            notices.syncFinished(QStringLiteral("Company ") + event.at(0), event.endsWith(QLatin1Char('+')));
        QStringList named;
        for (const FakeNotifier::Note& note : notifier.notes) {
            QVERIFY2(note.title.startsWith(QStringLiteral("Company ")), qPrintable(note.title));
            // "Company " is eight characters long, so mid(8, 1) is the letter after it.
            named << note.title.mid(8, 1);
            // The toast shows the text alone: it names the company too.
            QVERIFY(note.text.contains(QStringLiteral("Company ") + named.last()));
        }
        QCOMPARE(named, noted);
    }

    void refusedEntries_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused by TallyPrime")
            << "Sharma Traders"
            << "Sale to Ramesh"
            << "Tally has no ledger named \"Cash Sales\". Create it in Tally (or pick another), then retry."
            << "\"Sale to Ramesh\" from your phone for Sharma Traders was not saved. Tally has no ledger "
               "named "
               "\"Cash Sales\". Create it in Tally (or pick another), then retry.";
        // An empty label becomes "An entry", and a reason without a closing period gets one.
        QTest::newRow("TallyPrime closed, no label")
            << "Sharma Traders"
            << ""
            << "Tally is not running on this machine"
            << "An entry from your phone for Sharma Traders was not saved. Tally is not running on this "
               "machine.";
        // A leading "Exception: " is dropped from the reason.
        QTest::newRow("a failure's text form") << "Gupta Hardware"
                                               << "Receipt"
                                               << "Exception: TallyPrime did not answer in time."
                                               << "\"Receipt\" from your phone for Gupta Hardware was not "
                                                  "saved. TallyPrime did not answer in time.";
    }

    void refusedEntries()
    {
        QFETCH(QString, company);
        QFETCH(QString, label);
        QFETCH(QString, reason);
        QFETCH(QString, text);
        FakeNotifier notifier;
        HomeNotices notices(&notifier);
        notices.entryFailed(company, label, reason);
        // One refused entry gives exactly one note.
        QCOMPARE(notifier.notes.size(), 1);
        QCOMPARE(notifier.notes.first().title, QStringLiteral("Entry not saved in TallyPrime"));
        QCOMPARE(notifier.notes.first().text, text);
    }
};

QTEST_MAIN(TestHomeNotices)
#include "test_home_notices.moc"
