/*
 * Checks how MirrorService fetches vouchers as XML and uploads them. A FakeHttpPeer plays the
 * accounting server, answering every request the same way or by what the request text holds. A
 * CloudFixture plays the cloud, and its dump is read back to see stored records and checkpoints.
 * Each test builds a new service whose logger appends to _logged, runs either the current-year
 * sync or the test-access fetch, and then checks the request bodies, log lines, bulk buffer and
 * cloud. init clears the log, the peer and the cloud's faults but not cloud data, so tests that
 * touch the cloud each use their own company name.
 */
#include <QTest>

#include "core/payload/bulk_sync_buffer.h"
#include "core/values/financial_year.h"
#include "services/cloud/api_service.h"
#include "services/mirror/mirror_service.h"
#include "services/shell/preferences.h"
#include "services/tally/tally_service.h"
#include "support/core/await_task.h"
#include "support/services/cloud_fixture.h"
#include "support/services/fake_http_peer.h"
#include "support/services/loopback.h"
#include "support/services/mirror_service_test_access.h"
#include "support/services/temp_environment.h"

using Json = nlohmann::ordered_json;

namespace {

// Stands in for TallyPrime's add-on report: every request gets the answer
// set last.
void answerWith(FakeHttpPeer& tally, const QByteArray& answer)
{
    tally.script({FakeHttpPeer::Answer{200, answer, "text/xml"}});
}

// Builds an envelope with one VOUCHER block per (GUID, AlterID) pair, using CRLF line endings and
// a space before each AlterID. Every voucher is the same Sales entry, with a -100 party line and a
// 100 Sales line. For example, {{"old", 100}} gives one block with GUID old and ALTER_ID " 100".
QByteArray answerOf(const QList<QPair<QByteArray, int>>& vouchers)
{
    QByteArray xml = "<ENVELOPE>\r\n";
    for (const auto& [guid, alterId] : vouchers)
        xml += " <VOUCHER>\r\n  <GUID>" + guid + "</GUID>\r\n  <ALTER_ID> " + QByteArray::number(alterId) +
               "</ALTER_ID>\r\n  <TYPE>Sales</TYPE>\r\n  <LED_NAMES>Customer^Sales</LED_NAMES>\r\n"
               "  <LED_AMTS>-100^100</LED_AMTS>\r\n  <LED_IS_PARTY>Yes^No</LED_IS_PARTY>\r\n </VOUCHER>\r\n";
    return xml + "</ENVELOPE>\r\n";
}

// Makes count pairs with consecutive AlterIDs and GUIDs built from them: numbered(3, 500) gives
// guid-500/500, guid-501/501 and guid-502/502. GUIDs repeat only when two calls' ranges overlap.
QList<QPair<QByteArray, int>> numbered(int count, int firstAlterId)
{
    QList<QPair<QByteArray, int>> vouchers;
    for (int i = 0; i < count; ++i)
        vouchers.append({"guid-" + QByteArray::number(firstAlterId + i), firstAlterId + i});
    return vouchers;
}

} // namespace

class TestMirrorVouchers : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempEnvironment> _env;
    std::unique_ptr<CloudFixture> _cloud;
    std::unique_ptr<FakeHttpPeer> _tally;
    QStringList _logged;

    // Each call gives a new service aimed at the fake peer, so no service state carries from one
    // test to the next.
    MirrorService mirror()
    {
        return MirrorService(TallyService(_tally->baseUrl()),
                             [this](const QString& line) { _logged << line; });
    }

    // A company the cloud has never seen yields an empty object, so the helpers below report no
    // GUIDs and a checkpoint of -1 instead of failing on a missing key.
    Json companyDump(const QString& company) const
    {
        const Json dump = _cloud->dump();
        const auto found = dump.find(company.toStdString());
        return found == dump.end() ? Json::object() : *found;
    }

    QStringList uploadedGuids(const QString& company) const
    {
        QStringList guids;
        const Json held = companyDump(company);
        if (held.contains("tables") && held["tables"].contains("vouchers"))
            for (const Json& record : held["tables"]["vouchers"])
                guids << QString::fromStdString(record.value("tally_guid", std::string()));
        return guids;
    }

    // -1 marks a missing voucher checkpoint, kept apart from a stored 0.
    qint64 checkpointOf(const QString& company) const
    {
        const Json held = companyDump(company);
        if (!held.contains("checkpoints") || !held["checkpoints"].contains("vouchers"))
            return -1;
        return held["checkpoints"]["vouchers"].get<qint64>();
    }

private slots:
    // If the cloud fixture fails to start, its captured output becomes the failure message.
    void initTestCase()
    {
        _env = std::make_unique<TempEnvironment>();
        Preferences::resetForTesting();
        _cloud = std::make_unique<CloudFixture>();
        QVERIFY2(_cloud->start(), qPrintable(_cloud->output()));
        _tally = std::make_unique<FakeHttpPeer>();
    }
    void cleanupTestCase()
    {
        _cloud.reset();
        _tally.reset();
        Preferences::resetForTesting();
        _env.reset();
    }
    void init()
    {
        _logged.clear();
        _tally->clear();
        _cloud->clearFaults();
    }

    // The checkpoint is set to 120 before the run. Of AlterIDs 100, 130 and 125, only the two
    // above 120 are uploaded, in answer order. The new checkpoint is the highest AlterID seen,
    // 130, not the last one, 125. The request names the company with & escaped as &amp;, spans the
    // current financial year and carries 120 as ZKFROMALTID.
    void currentYearUploadsOnlyNewerVouchers()
    {
        const QString company = QStringLiteral("Newer & Co");
        QVERIFY(awaitTask(ApiService::updateCheckpoint(company, "vouchers", 120, 7)).ok());
        answerWith(*_tally, answerOf({{"old", 100}, {"new-1", 130}, {"new-2", 125}}));
        MirrorService service = mirror();
        const auto outcome = awaitTask(service.mirrorCurrentFYVouchers(company), 60000);
        QVERIFY2(outcome.ok(), qPrintable(outcome.errorText() + "\n" + _logged.join('\n')));

        QCOMPARE(_tally->requests().size(), 1);
        const QString request = QString::fromUtf8(_tally->bodies().first());
        QVERIFY(request.contains("<SVCURRENTCOMPANY>Newer &amp; Co</SVCURRENTCOMPANY>"));
        QVERIFY(request.contains("<SVFROMDATE TYPE=\"Date\">" + FinancialYear::_currentFyFrom() +
                                 "</SVFROMDATE>"));
        QVERIFY(request.contains("<SVTODATE TYPE=\"Date\">" + FinancialYear::_currentFyTo() + "</SVTODATE>"));
        QVERIFY(request.contains("<ZKFROMALTID>120</ZKFROMALTID>"));

        QCOMPARE(uploadedGuids(company), QStringList({"new-1", "new-2"}));
        QCOMPARE(checkpointOf(company), qint64(130));
        QCOMPARE(_logged.first(), "Current FY voucher sync for " + company);
        // The parse finds all 3 vouchers; the AlterID filter runs afterwards and leaves 2.
        QVERIFY(_logged.contains("Current FY: found 3 <VOUCHER> elements in parsed doc"));
        QVERIFY(_logged.contains("Current FY: 2 vouchers collected"));
        QCOMPARE(_logged.last(), QStringLiteral("Current FY: 2 vouchers synced [OK]"));
    }

    // The first log line describes the request and the second describes the answer. A floor of 0
    // is passed, so the fetch applies no AlterID filter.
    void logsBothPreviews()
    {
        const QByteArray answer = answerOf(numbered(1, 5));
        answerWith(*_tally, answer);
        MirrorService service = mirror();
        const auto outcome = awaitTask(MirrorServiceTestAccess::_fetchAndUploadVouchers(
                                           service, "Preview Co", "20240401", "20250331", "FY 2024-25", 0),
                                       60000);
        QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
        const QString sent = _logged.at(0);
        QVERIFY(sent.startsWith("FY 2024-25: TDL bytes="));
        // The marker " | sent_preview: " is 17 characters long, so the preview starts right after
        // it and must be exactly 300 characters. Line breaks in the request show up as runs of
        // spaces, as the expected start shows.
        const QString sentPreview = sent.mid(sent.indexOf(" | sent_preview: ") + 17);
        QCOMPARE(sentPreview.size(), 300);
        QVERIFY(sentPreview.startsWith("<ENVELOPE>   <HEADER>     <VERSION>1</VERSION>"));
        // The answer preview is the answer's first 120 bytes with each CR and each LF turned into
        // a single space, logged after the total byte count.
        const QString expectedAnswer =
            QString::fromUtf8(answer.left(120)).replace('\r', ' ').replace('\n', ' ');
        QCOMPARE(_logged.at(1), QStringLiteral("FY 2024-25: response %1 bytes | preview: %2")
                                    .arg(answer.size())
                                    .arg(expectedAnswer));
    }

    // A broken answer counts nothing and moves no checkpoint, with or
    // without a bulk buffer.
    void malformedAnswerIsLogged_data()
    {
        // Rows vary the damage and whether a bulk buffer is passed. The first two rows cut the
        // last 20 bytes, so the answer ends inside its closing tags.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("withBuffer");
        const QByteArray good = answerOf(numbered(3, 500));
        QTest::newRow("cut off, incremental") << good.left(good.size() - 20) << false;
        QTest::newRow("cut off, full sync") << good.left(good.size() - 20) << true;
        // Swaps the last voucher's tail so that </LED_NAMES> tries to close the open TYPE element
        // and the document ends without that voucher's ledger lines.
        QTest::newRow("crossed tags in the last voucher")
            << QByteArray(good).replace("<TYPE>Sales</TYPE>\r\n  <LED_NAMES>Customer^Sales</LED_NAMES>\r\n  "
                                        "<LED_AMTS>-100^100</LED_AMTS>\r\n  "
                                        "<LED_IS_PARTY>Yes^No</LED_IS_PARTY>\r\n </VOUCHER>\r\n</ENVELOPE>",
                                        "<TYPE>Sales</LED_NAMES></VOUCHER></ENVELOPE>")
            << true;
        QTest::newRow("not XML at all") << QByteArray("Tally could not process the request") << false;
        // A broken voucher after megabytes of good ones: nothing of the year
        // may stay in the payload.
        const QByteArray many = answerOf(numbered(12000, 500));
        // At roughly 200 bytes per voucher, 12000 vouchers make a couple of megabytes that parse
        // cleanly before the break in the last one.
        QTest::newRow("crossed tags after megabytes of good vouchers")
            << QByteArray(many).replace("<TYPE>Sales</TYPE>\r\n  <LED_NAMES>Customer^Sales</LED_NAMES>\r\n  "
                                        "<LED_AMTS>-100^100</LED_AMTS>\r\n  "
                                        "<LED_IS_PARTY>Yes^No</LED_IS_PARTY>\r\n </VOUCHER>\r\n</ENVELOPE>",
                                        "<TYPE>Sales</LED_NAMES></VOUCHER></ENVELOPE>")
            << true;
    }
    void malformedAnswerIsLogged()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, withBuffer);
        // The data tag goes into the company name so that rows do not share cloud records or
        // checkpoints.
        const QString company = QStringLiteral("Broken Co %1").arg(QTest::currentDataTag());
        QVERIFY(awaitTask(ApiService::updateCheckpoint(company, "vouchers", 10, 1)).ok());
        answerWith(*_tally, answer);
        MirrorService service = mirror();
        BulkSyncBuffer buffer("bridge-1", company);
        // Incremental rows pass a floor of 10, matching the stored checkpoint, and no buffer.
        // Buffered rows pass a floor of 0 and the buffer.
        const auto outcome = awaitTask(MirrorServiceTestAccess::_fetchAndUploadVouchers(
                                           service, company, "20240401", "20250331", "FY 2024-25",
                                           withBuffer ? 0 : 10, nullptr, withBuffer ? &buffer : nullptr),
                                       60000);
        // In a full sync the failure ends the step, so that the bulk import
        // never replaces the cloud's year with a shrunken one.
        QCOMPARE(outcome.ok(), !withBuffer);
        // Only an incremental run succeeds, reporting zero vouchers, so the value is read only in
        // that case.
        if (!withBuffer)
            QCOMPARE(*outcome.value, qint64(0));
        QVERIFY2(_logged.last().startsWith("FY 2024-25: XML parse error — "), qPrintable(_logged.join('\n')));
        // In every row nothing is staged, nothing is uploaded and the stored checkpoint stays at
        // 10.
        QCOMPARE(buffer.summary(), QString());
        QVERIFY(!buffer.checkpoint("vouchers"));
        QVERIFY(uploadedGuids(company).isEmpty());
        QCOMPARE(checkpointOf(company), qint64(10));
    }

    // An envelope with no vouchers is a success with a count of 0, not a parse error, and it
    // leaves the buffer and its checkpoint untouched.
    void emptyAnswerHasNoVouchers()
    {
        answerWith(*_tally, "<ENVELOPE>\r\n</ENVELOPE>\r\n");
        MirrorService service = mirror();
        BulkSyncBuffer buffer("bridge-1", "Empty Co");
        const auto outcome =
            awaitTask(MirrorServiceTestAccess::_fetchAndUploadVouchers(
                          service, "Empty Co", "20240401", "20250331", "FY 2024-25", 0, nullptr, &buffer),
                      60000);
        QCOMPARE(*outcome.value, qint64(0));
        QCOMPARE(_logged.last(), QStringLiteral("FY 2024-25: no vouchers"));
        QCOMPARE(buffer.summary(), QString());
        QVERIFY(!buffer.checkpoint("vouchers"));
    }

    // Each year stages its vouchers, asked for a month at a time; the last
    // year's highest AlterID is the checkpoint even when an earlier year's
    // was higher.
    void fullSyncStagesEveryYear()
    {
        // Every month answers empty except two. April 2023 answers AlterIDs 1000 to 3999, and
        // March 2024 answers 5000 and 5001. So the first year counts 3000 + 2 = 3002 vouchers over
        // 12 monthly requests, and body 1 is the May window.
        MirrorService service = mirror();
        BulkSyncBuffer buffer("bridge-1", "Years Co");
        answerWith(*_tally, "<ENVELOPE>\r\n</ENVELOPE>\r\n");
        _tally->answerHolding("<SVFROMDATE TYPE=\"Date\">20230401</SVFROMDATE>",
                              {200, answerOf(numbered(3000, 1000)), "text/xml"});
        _tally->answerHolding("<SVFROMDATE TYPE=\"Date\">20240301</SVFROMDATE>",
                              {200, answerOf(numbered(2, 5000)), "text/xml"});
        const auto first =
            awaitTask(MirrorServiceTestAccess::_fetchAndUploadVouchers(
                          service, "Years Co", "20230401", "20240331", "FY 2023-24", 0, nullptr, &buffer),
                      60000);
        QCOMPARE(*first.value, qint64(3002));
        QCOMPARE(_tally->bodies().size(), 12);
        QVERIFY(_tally->bodies().at(1).contains("<SVFROMDATE TYPE=\"Date\">20230501</SVFROMDATE>"));
        QVERIFY(_tally->bodies().at(1).contains("<SVTODATE TYPE=\"Date\">20230531</SVTODATE>"));
        QVERIFY(_tally->bodies().last().contains("<SVTODATE TYPE=\"Date\">20240331</SVTODATE>"));
        // The year is logged as one answer.
        QVERIFY(_logged.at(0).startsWith("FY 2023-24: TDL bytes="));
        QVERIFY(_logged.contains("FY 2023-24: found 3002 <VOUCHER> elements in parsed doc"));

        // The peer is cleared and scripted afresh, so only June 2024 answers, with AlterIDs 200
        // and 201. The buffer then holds 3002 + 2 = 3004 vouchers, and its checkpoint is 201,
        // below the first year's 5001.
        _tally->clear();
        answerWith(*_tally, "<ENVELOPE>\r\n</ENVELOPE>\r\n");
        _tally->answerHolding("<SVFROMDATE TYPE=\"Date\">20240601</SVFROMDATE>",
                              {200, answerOf(numbered(2, 200)), "text/xml"});
        const auto second =
            awaitTask(MirrorServiceTestAccess::_fetchAndUploadVouchers(
                          service, "Years Co", "20240401", "20250331", "FY 2024-25", 0, nullptr, &buffer),
                      60000);
        QCOMPARE(*second.value, qint64(2));
        // With a floor of 0, the request has no ZKFROMALTID element.
        QVERIFY(!_tally->bodies().last().contains("<ZKFROMALTID>"));
        QCOMPARE(buffer.recordCount("vouchers"), qsizetype(3004));
        QCOMPARE(*buffer.checkpoint("vouchers"), qint64(201));
        QVERIFY(_logged.contains("FY 2023-24: 3002 vouchers collected"));
        QVERIFY(_logged.contains("FY 2024-25: 2 vouchers collected"));
    }

    // A month whose answer is broken fails the year with nothing of it
    // staged, even when earlier months were read whole.
    void brokenMonthStagesNothingOfTheYear()
    {
        // Every month answers 2000 vouchers except October 2023, whose answer loses its last 30
        // bytes. October is the seventh monthly request, so the bound of 8 bodies below allows
        // just one request after it.
        MirrorService service = mirror();
        BulkSyncBuffer buffer("bridge-1", "Broken Month Co");
        answerWith(*_tally, answerOf(numbered(2000, 10)));
        const QByteArray good = answerOf(numbered(5, 9000));
        _tally->answerHolding("<SVFROMDATE TYPE=\"Date\">20231001</SVFROMDATE>",
                              {200, good.left(good.size() - 30), "text/xml"});
        const auto outcome = awaitTask(
            MirrorServiceTestAccess::_fetchAndUploadVouchers(service, "Broken Month Co", "20230401",
                                                             "20240331", "FY 2023-24", 0, nullptr, &buffer),
            60000);
        QVERIFY(outcome.error);
        QVERIFY2(_logged.last().startsWith("FY 2023-24: XML parse error — "), qPrintable(_logged.join('\n')));
        // The six months before October parsed whole, yet none of their 12000 vouchers stays
        // staged.
        QCOMPARE(buffer.recordCount("vouchers"), qsizetype(0));
        QVERIFY(!buffer.checkpoint("vouchers"));
        // No request after the broken month's next one.
        QVERIFY(_tally->bodies().size() <= 8);
    }

    // An answer read as it arrives that turns out not to be UTF-8 after
    // megabytes of it is asked for again and read as Latin-1, as the text
    // gateway reads it: nothing of the first reading stays.
    void lateLatin1AnswerIsReadAgain()
    {
        // A byte that is not valid UTF-8 goes into the narration of guid-7999, the next-to-last of
        // 8000 vouchers, so the first reading fails late. Exactly two requests must be made. The
        // cloud must hold 8000 records, none extra from the failed reading. The narration must
        // arrive re-encoded as UTF-8.
        const QString company = QStringLiteral("Latin Co");
        QByteArray answer = answerOf(numbered(8000, 1));
        answer.replace("<GUID>guid-7999</GUID>",
                       "<GUID>guid-7999</GUID>\r\n  <NARRATION>Soci\xe9t\xe9</NARRATION>");
        answerWith(*_tally, answer);
        MirrorService service = mirror();
        const auto outcome = awaitTask(MirrorServiceTestAccess::_fetchAndUploadVouchers(
                                           service, company, "20240401", "20250331", "Current FY", 0),
                                       60000);
        QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
        QCOMPARE(*outcome.value, qint64(8000));
        QCOMPARE(_tally->requests().size(), 2);
        const Json held = companyDump(company);
        QCOMPARE(held["tables"]["vouchers"].size(), std::size_t(8000));
        bool found = false;
        for (const Json& record : held["tables"]["vouchers"])
            found = found || record.value("narration", std::string()) == "Soci\xc3\xa9t\xc3\xa9";
        QVERIFY(found);
    }

    // 120 vouchers go up in 3 batches of 50, 50 and 20. Progress counts batches, not records, so
    // the reports are 1/3, 2/3 and 3/3 cut to whole percents: 33, 66 and 100, not 50/120. The
    // checkpoint is the highest AlterID, 120.
    void uploadsInBatchesOfFifty()
    {
        const QString company = QStringLiteral("Batch Co");
        answerWith(*_tally, answerOf(numbered(120, 1)));
        MirrorService service = mirror();
        QStringList progress;
        const auto outcome = awaitTask(MirrorServiceTestAccess::_fetchAndUploadVouchers(
                                           service, company, "20240401", "20250331", "Current FY", 0,
                                           [&](const QString& text, double) { progress << text; }),
                                       60000);
        QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
        QCOMPARE(*outcome.value, qint64(120));
        QCOMPARE(progress,
                 QStringList({"Current FY (33%)...", "Current FY (66%)...", "Current FY (100%)..."}));
        QCOMPARE(uploadedGuids(company).size(), 120);
        QCOMPARE(checkpointOf(company), qint64(120));
    }

    // The cloud answered but did not store everything: the checkpoint stays,
    // so that the next round sends the same vouchers again.
    void unconfirmedRecordsKeepTheCheckpoint_data()
    {
        // Both answers report success while confirming fewer than the 2 vouchers sent: 0 in one
        // row, and 1 with guid-11 listed as failed in the other.
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("none stored") << QByteArray(R"({"success":true,"data":{"synced":0,"failed":[]}})");
        QTest::newRow("one of two stored") << QByteArray(
            R"({"success":true,"data":{"synced":1,"failed":[{"guid":"guid-11","error":"x"}]}})");
    }
    void unconfirmedRecordsKeepTheCheckpoint()
    {
        QFETCH(QByteArray, answer);
        const QString company = QStringLiteral("Unconfirmed Co %1").arg(QTest::currentDataTag());
        QVERIFY(awaitTask(ApiService::updateCheckpoint(company, "vouchers", 3, 1)).ok());
        // The fault makes the cloud answer the voucher upload path with the row's body. The run
        // still succeeds, but the checkpoint stays at 3 and the log says how many of the 2 records
        // were confirmed.
        _cloud->fault(
            {{"path", "/api/sync/vouchers"}, {"status", 200}, {"body", answer.toStdString()}, {"times", 1}});
        answerWith(*_tally, answerOf(numbered(2, 10)));
        MirrorService service = mirror();
        QVERIFY(awaitTask(service.mirrorCurrentFYVouchers(company), 60000).ok());
        QCOMPARE(checkpointOf(company), qint64(3));
        QVERIFY2(
            _logged.contains(QStringLiteral("Checkpoint kept (vouchers): the cloud confirmed %1 of 2 records")
                                 .arg(answer.contains("\"synced\":1") ? 1 : 0)),
            qPrintable(_logged.join('\n')));
    }

    // A 500 from the voucher upload fails the run and leaves the checkpoint of 3 unchanged.
    void uploadFailureKeepsTheCheckpoint()
    {
        const QString company = QStringLiteral("Refused Co");
        QVERIFY(awaitTask(ApiService::updateCheckpoint(company, "vouchers", 3, 1)).ok());
        _cloud->fault({{"path", "/api/sync/vouchers"}, {"status", 500}});
        answerWith(*_tally, answerOf(numbered(2, 10)));
        MirrorService service = mirror();
        const auto outcome = awaitTask(service.mirrorCurrentFYVouchers(company), 60000);
        QVERIFY(outcome.error);
        _cloud->clearFaults();
        QCOMPARE(checkpointOf(company), qint64(3));
    }

    // The byte-level exchange keeps the text gateway's attempts and waits,
    // and its answers read as the text gateway would have decoded them.
    void byteAnswersKeepTheGatewayRules_data()
    {
        // An export is tried three times, with waits of 2000 ms and then 5000 ms between tries. An
        // import is tried once and never waits.
        QTest::addColumn<QString>("request");
        QTest::addColumn<QList<int>>("waits");
        QTest::newRow("export is tried three times")
            << QString("<ENVELOPE><HEADER><TALLYREQUEST>Export</TALLYREQUEST></HEADER></ENVELOPE>")
            << QList<int>{2000, 5000};
        QTest::newRow("import is tried once")
            << QString("<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER></ENVELOPE>")
            << QList<int>{};
    }
    void byteAnswersKeepTheGatewayRules()
    {
        QFETCH(QString, request);
        QFETCH(QList<int>, waits);
        QList<int> slept;
        // A closed port makes every attempt fail to connect. The sleeper records each wait instead
        // of sleeping, so the retry schedule is checked without any real delay.
        TallyService refused(Loopback::closedPortUrl());
        refused.setSleeper([&slept](std::chrono::milliseconds wait) -> QCoro::Task<void> {
            slept << int(wait.count());
            co_return;
        });
        const auto failed = awaitTask(refused.sendRequestBytes(request), 30000);
        QVERIFY(failed.error);
        QVERIFY2(failed.errorText().contains("Failed to connect to Tally: "), qPrintable(failed.errorText()));
        QCOMPARE(slept, waits);

        // The answer holds Latin-1 bytes, 0x80 among them, that are not valid UTF-8. The bytes
        // returned must decode as UTF-8 to the same text that a Latin-1 reading of the answer
        // gives.
        const QByteArray latin1 = "<ENVELOPE><NAME>Soci\xE9t\xE9 \x80</NAME></ENVELOPE>";
        answerWith(*_tally, latin1);
        TallyService gateway(_tally->baseUrl());
        const auto answered = awaitTask(gateway.sendRequestBytes(request), 30000);
        QVERIFY2(answered.ok(), qPrintable(answered.errorText()));
        QCOMPARE(QString::fromUtf8(*answered.value), QString::fromLatin1(latin1));
    }
};

QTEST_GUILESS_MAIN(TestMirrorVouchers)
#include "test_mirror_vouchers.moc"
