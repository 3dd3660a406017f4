#include <QTcpServer>
#include <QTest>

#include "core/bulk_sync_buffer.h"
#include "core/clock.h"
#include "services/mirror_service.h"
#include "support/await_task.h"

// Reaches the books-from cache the company info mirror fills.
class MirrorServiceTestAccess
{
public:
    static void setBooksFrom(MirrorService& mirror, const QString& company, const QString& booksFrom)
    {
        mirror._booksFromCache.insert(company, booksFrom);
    }
};

// What the mirrors do when TallyPrime does not answer: which failures end a
// step, which only skip a year, and what reaches the activity log.
class TestMirrorFailureScopes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void yearsFromTheBooksFromCache();
    void snapshotsSkipFailedYearsAndStageNothing();
    void reportsStopAtTheFirstFailedYear();
    void outstandingsAndBillsSwallowTheirFailure();

private:
    std::unique_ptr<MirrorService> _mirror;
    QStringList _lines;
    FixedClock _clock{QDateTime(QDate(2025, 6, 1), QTime(10, 0))};
};

namespace {

// A loopback address on which nothing listens.
QString refusedEndpoint()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

QStringList linesStartingWith(const QStringList& lines, const QString& prefix)
{
    QStringList found;
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            found.append(line);
    return found;
}

} // namespace

void TestMirrorFailureScopes::init()
{
    Clock::setInstance(&_clock);
    _lines.clear();
    TallyService tally(refusedEndpoint());
    // The retry waits of the gateway are not what is tested here.
    tally.setSleeper([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
    _mirror = std::make_unique<MirrorService>(tally, [this](const QString& line) { _lines.append(line); });
}

void TestMirrorFailureScopes::cleanup()
{
    _mirror.reset();
    Clock::setInstance(nullptr);
}

void TestMirrorFailureScopes::yearsFromTheBooksFromCache()
{
    QCOMPARE(_mirror->_allFYRanges(QStringLiteral("Acme")).size(), 2);
    QCOMPARE(_lines, QStringList{"FY ranges for Acme: BOOKSFROM=20240401 (DEFAULT FALLBACK) → FY 2024-25, FY 2025-26"});

    _lines.clear();
    MirrorServiceTestAccess::setBooksFrom(*_mirror, QStringLiteral("Acme"), QStringLiteral("20230401"));
    const QList<FyRange> ranges = _mirror->_allFYRanges(QStringLiteral("Acme"));
    QCOMPARE(ranges.size(), 3);
    QCOMPARE(ranges.constFirst(), FyRange::startingIn(2023));
    QCOMPARE(_lines,
             QStringList{"FY ranges for Acme: BOOKSFROM=20230401 (cached) → FY 2023-24, FY 2024-25, FY 2025-26"});

    // The cache is per company, by the exact name.
    _lines.clear();
    _mirror->_allFYRanges(QStringLiteral("acme"));
    QVERIFY(_lines.constFirst().contains(QStringLiteral("DEFAULT FALLBACK")));
}

void TestMirrorFailureScopes::snapshotsSkipFailedYearsAndStageNothing()
{
    BulkSyncBuffer buffer(QStringLiteral("bridge-1"), QStringLiteral("Acme"));
    QStringList progress;
    const auto outcome = awaitTask(
        _mirror->_syncFySnapshots(
            QStringLiteral("Acme"), [&progress](const QString& text, double) { progress.append(text); }, &buffer),
        60000);
    QVERIFY(outcome.ok());

    QCOMPARE(progress, (QStringList{"FY Snapshots: FY 2024-25...", "FY Snapshots: FY 2025-26..."}));
    QCOMPARE(_lines.at(1), QStringLiteral("FY Snapshots: fetching 2 FY(s): FY 2024-25, FY 2025-26"));
    QCOMPARE(_lines.at(2), QStringLiteral("FY Snapshots: querying FY 2024-25 (20240401→20250331)"));
    // Every year is tried; each failure is logged and the next year follows.
    const QStringList errors = linesStartingWith(_lines, QStringLiteral("FY Snapshots: error for "));
    QCOMPARE(errors.size(), 2);
    QVERIFY2(errors[0].startsWith(QStringLiteral("FY Snapshots: error for FY 2024-25: Exception: Failed to connect to Tally: ")),
             qPrintable(errors[0]));
    QCOMPARE(_lines.constLast(), QStringLiteral("FY Snapshots: no data collected — skipping upload"));
    QCOMPARE(buffer.summary(), QString());
}

void TestMirrorFailureScopes::reportsStopAtTheFirstFailedYear()
{
    BulkSyncBuffer buffer(QStringLiteral("bridge-1"), QStringLiteral("Acme"));
    QStringList progress;
    const auto outcome = awaitTask(
        _mirror->_mirrorFinancialReports(
            QStringLiteral("Acme"), [&progress](const QString& text, double) { progress.append(text); }, &buffer),
        60000);
    QVERIFY(outcome.ok());

    QCOMPARE(progress, QStringList{"Fetching Financial Reports..."});
    QCOMPARE(_lines.constFirst(), QStringLiteral("Syncing financial reports..."));
    // One failure scope around the years: the second year is never asked for.
    QCOMPARE(_lines.size(), 3);
    QVERIFY2(_lines.at(2).startsWith(QStringLiteral("Financial reports error: Exception: Failed to connect to Tally: ")),
             qPrintable(_lines.at(2)));
    QVERIFY(_lines.at(2).endsWith(QLatin1Char('\n')));
    QCOMPARE(buffer.summary(), QString());
}

void TestMirrorFailureScopes::outstandingsAndBillsSwallowTheirFailure()
{
    BulkSyncBuffer buffer(QStringLiteral("bridge-1"), QStringLiteral("Acme"));
    QStringList progress;
    QVERIFY(awaitTask(_mirror->_mirrorOutstandings(
                          QStringLiteral("Acme"), [&progress](const QString& text, double) { progress.append(text); },
                          &buffer),
                      60000)
                .ok());
    QCOMPARE(progress, QStringList{"Fetching Outstandings..."});
    QCOMPARE(_lines.size(), 2);
    QCOMPARE(_lines.at(0), QStringLiteral("Syncing ledger outstandings..."));
    QVERIFY2(_lines.at(1).startsWith(QStringLiteral("Outstandings error: Exception: Failed to connect to Tally: ")),
             qPrintable(_lines.at(1)));

    _lines.clear();
    QVERIFY(awaitTask(_mirror->mirrorBills(QStringLiteral("Acme")), 60000).ok());
    QCOMPARE(_lines.size(), 2);
    QCOMPARE(_lines.at(0), QStringLiteral("Syncing open bills..."));
    QVERIFY2(_lines.at(1).startsWith(QStringLiteral("Open bills error: Exception: Failed to connect to Tally: ")),
             qPrintable(_lines.at(1)));
    QCOMPARE(buffer.summary(), QString());
}

QTEST_GUILESS_MAIN(TestMirrorFailureScopes)
#include "test_mirror_failure_scopes.moc"
