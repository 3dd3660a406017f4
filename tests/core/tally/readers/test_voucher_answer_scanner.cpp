/*
 * Checks VoucherAnswerScanner, which finds the byte ranges of VOUCHER elements in an XML answer,
 * along with the request text from VoucherRequests::voucherCollection and the Utf8Text helpers.
 * Each scanner row runs twice: through the one-shot scan over the whole answer, and through a
 * scanner object fed in pieces whose slices must give the same vouchers at the same offsets.
 * pugixml judges each fixture first, so the expected outcome is tied to what that parser accepts.
 * The text rows compare Utf8Text with QStringDecoder, with a Latin-1 fallback when strict UTF-8
 * decoding fails.
 */
#include <QStringDecoder>
#include <QTest>

#include <pugixml.hpp>

#include "core/base/utf8_text.h"
#include "core/tally/readers/voucher_answer_scanner.h"
#include "core/tally/requests/voucher_requests.h"

// Lets a QTest data column hold the optional alter-id floor used by request_data.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// True when pugixml parses the bytes as one whole document with default options, with the encoding
// fixed to UTF-8 rather than detected.
bool pugixmlAccepts(const QByteArray& xml)
{
    pugi::xml_document doc;
    // load_buffer returns an xml_parse_result, and its bool conversion reports whether parsing
    // succeeded.
    return bool(
        doc.load_buffer(xml.constData(), std::size_t(xml.size()), pugi::parse_default, pugi::encoding_utf8));
}

// One-shot scan of the whole answer, so the returned ranges are byte offsets straight into xml.
VoucherAnswerScanner::Result scan(const QByteArray& xml)
{
    return VoucherAnswerScanner::scan(std::string_view(xml.constData(), std::size_t(xml.size())));
}

// Outcome of one streamed run: whether every feed and the final finish succeeded, the scanner's
// error text, and the voucher bytes copied out of the slices in the order they came.
struct Streamed
{
    bool ok = true;
    std::string error;
    QList<QByteArray> vouchers;
};

// The answer fed in pieces of `piece` bytes and cut into slices of at least
// sliceBytes; each voucher is also checked at its offset in the answer.
Streamed streamed(const QByteArray& xml, qsizetype piece, std::size_t sliceBytes)
{
    Streamed result;
    VoucherAnswerScanner scanner(sliceBytes);
    // Drains the slices finished so far. Range offsets count from the start of slice.text and
    // slice.offset places that text in the whole answer, so their sum must land on identical bytes
    // in xml. A mismatch is kept with a marker so that QCOMPARE shows it.
    const auto collect = [&] {
        for (const VoucherAnswerScanner::Slice& slice : scanner.takeSlices()) {
            for (const VoucherAnswerScanner::Range& range : slice.vouchers) {
                const QByteArray voucher(slice.text.data() + range.begin, qsizetype(range.end - range.begin));
                if (xml.mid(qsizetype(slice.offset + range.begin), voucher.size()) != voucher)
                    result.vouchers << "(not at its offset) " + voucher;
                else
                    result.vouchers << voucher;
            }
        }
    };
    // Feeding stops at the first failed feed. The last piece is cut short so it never reads past
    // the end: 10 bytes with piece 4 are fed as 4, 4 and 2.
    for (qsizetype at = 0; at < xml.size() && result.ok; at += piece) {
        result.ok = scanner.feed(
            std::string_view(xml.constData() + at, std::size_t(std::min(piece, xml.size() - at))));
        collect();
    }
    // finish runs only when every feed succeeded; it is the step that can still report an answer
    // that ends inside an element.
    if (result.ok) {
        result.ok = scanner.finish();
        collect();
    }
    // The error is read on success as well; on failure the tests require it to equal the one-shot
    // error.
    result.error = scanner.error();
    return result;
}

} // namespace

// Each _data slot fills a table, and its matching slot runs once per row.
class TestVoucherAnswerScanner : public QObject
{
    Q_OBJECT

private slots:
    // Each answer is also given to pugixml, so the scanner stays exactly as
    // strict as the parser it stands in for.
    void rejectsMalformedAnswers_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // Empty input must fail rather than give an empty voucher list.
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("text only") << QByteArray("no xml here");
        // The voucher here is complete, yet the test below expects no vouchers because the root
        // never closes.
        QTest::newRow("root not closed") << QByteArray("<ENVELOPE><VOUCHER></VOUCHER>");
        QTest::newRow("voucher not closed") << QByteArray("<ENVELOPE><VOUCHER><GUID>g</GUID></ENVELOPE>");
        QTest::newRow("crossed end tags")
            << QByteArray("<ENVELOPE><VOUCHER><GUID>g</VOUCHER></GUID></ENVELOPE>");
        QTest::newRow("stray end tag") << QByteArray("<ENVELOPE></ENVELOPE></VOUCHER>");
        QTest::newRow("unquoted attribute") << QByteArray("<ENVELOPE><VOUCHER ID=5></VOUCHER></ENVELOPE>");
        QTest::newRow("attribute without value")
            << QByteArray("<ENVELOPE><VOUCHER REMOTEID></VOUCHER></ENVELOPE>");
        QTest::newRow("unterminated attribute")
            << QByteArray("<ENVELOPE><VOUCHER ID=\"5></VOUCHER></ENVELOPE>");
        // A name has to follow '<' directly, so both the blank and the digit are faults.
        QTest::newRow("blank after lt") << QByteArray("<ENVELOPE>< VOUCHER></VOUCHER></ENVELOPE>");
        QTest::newRow("digit after lt") << QByteArray("<ENVELOPE><1/></ENVELOPE>");
        QTest::newRow("unterminated comment") << QByteArray("<ENVELOPE><!-- </ENVELOPE>");
        QTest::newRow("unterminated CDATA") << QByteArray("<ENVELOPE><A><![CDATA[ x </A></ENVELOPE>");
        QTest::newRow("unterminated declaration") << QByteArray("<?xml version=\"1.0\"<ENVELOPE/>");
        QTest::newRow("cut off mid-tag") << QByteArray("<ENVELOPE><VOUCHER><GUID>g</GUID></VOUCH");
        QTest::newRow("junk in end tag") << QByteArray("<ENVELOPE></ENVELOPE x>");
    }
    void rejectsMalformedAnswers()
    {
        QFETCH(QByteArray, xml);
        // Guards the fixture: a row that pugixml accepts would prove nothing about strictness.
        QVERIFY(!pugixmlAccepts(xml));
        const VoucherAnswerScanner::Result result = scan(xml);
        // A failed scan carries an error and no ranges at all, even for vouchers that closed
        // before the fault.
        QVERIFY(!result.ok);
        QVERIFY(!result.error.empty());
        QVERIFY(result.vouchers.empty());
        // Read as it arrives, the same answer fails the same way.
        for (const qsizetype piece : {1, 4, 7}) {
            const Streamed pieces = streamed(xml, piece, 1);
            QVERIFY(!pieces.ok);
            QCOMPARE(pieces.error, result.error);
        }
    }

    void findsVouchers_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QList<QByteArray>>("vouchers");
        // CRLF between tags is plain text and yields nothing.
        QTest::newRow("none") << QByteArray("<ENVELOPE>\r\n</ENVELOPE>\r\n") << QList<QByteArray>{};
        // The BOM, declaration and internal DOCTYPE subset are skipped. Vouchers count at any
        // depth, a range runs through the blank and '>' of its end tag, and a self-closing VOUCHER
        // is a voucher too.
        QTest::newRow("at any depth, with a declaration and a BOM")
            << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE E [<!ENTITY x \"y\">]>"
                          "<ENVELOPE><VOUCHER a=\"1\"><GUID>1</GUID></VOUCHER>"
                          "<BODY><DATA><VOUCHER ><X/></VOUCHER ></DATA></BODY><VOUCHER/></ENVELOPE>")
            << QList<QByteArray>{"<VOUCHER a=\"1\"><GUID>1</GUID></VOUCHER>", "<VOUCHER ><X/></VOUCHER >",
                                 "<VOUCHER/>"};
        // A '>' inside a quoted attribute or in plain text does not end markup, and VOUCHER tags
        // inside the comment or the CDATA section are not counted.
        QTest::newRow("markup inside quotes, comments and CDATA")
            << QByteArray("<ENVELOPE><!-- <VOUCHER> --><VOUCHER REMOTEID='a>b' VCHTYPE=\"x/y\">"
                          "<N><![CDATA[</VOUCHER>]]></N>&#4; Primary &amp; a > b</VOUCHER></ENVELOPE>")
            << QList<QByteArray>{"<VOUCHER REMOTEID='a>b' VCHTYPE=\"x/y\"><N><![CDATA[</VOUCHER>]]></N>&#4; "
                                 "Primary &amp; a > b</VOUCHER>"};
        // Names must match exactly, so neither 'voucher' nor the longer 'VOUCHERS' counts.
        QTest::newRow("lower-case name is another element")
            << QByteArray("<ENVELOPE><voucher></voucher><VOUCHERS><VOUCHER></VOUCHER></VOUCHERS></ENVELOPE>")
            << QList<QByteArray>{"<VOUCHER></VOUCHER>"};
        // Both nested vouchers are reported, outer first, so ranges may overlap.
        QTest::newRow("a voucher inside a voucher is one too")
            << QByteArray("<ENVELOPE><VOUCHER><A/><VOUCHER><B/></VOUCHER></VOUCHER></ENVELOPE>")
            << QList<QByteArray>{"<VOUCHER><A/><VOUCHER><B/></VOUCHER></VOUCHER>", "<VOUCHER><B/></VOUCHER>"};
    }
    void findsVouchers()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QList<QByteArray>, vouchers);
        // A row pugixml rejects would make the expected ranges meaningless.
        QVERIFY(pugixmlAccepts(xml));
        const VoucherAnswerScanner::Result result = scan(xml);
        QVERIFY2(result.ok, result.error.c_str());
        QList<QByteArray> found;
        // Ranges are byte offsets with an exclusive end.
        for (const VoucherAnswerScanner::Range& range : result.vouchers)
            found << xml.mid(qsizetype(range.begin), qsizetype(range.end - range.begin));
        QCOMPARE(found, vouchers);
        // Read as it arrives, cut anywhere, in slices of one voucher or of all.
        for (const qsizetype piece : {1, 3, 8, 4096}) {
            for (const std::size_t sliceBytes : {std::size_t(1), std::size_t(1) << 20}) {
                const Streamed pieces = streamed(xml, piece, sliceBytes);
                QVERIFY2(pieces.ok, pieces.error.c_str());
                QCOMPARE(pieces.vouchers, vouchers);
            }
        }
    }

    void request_data()
    {
        QTest::addColumn<QString>("company");
        // An empty optional means no floor at all.
        QTest::addColumn<std::optional<qint64>>("floor");
        QTest::addColumn<QString>("floorLine");
        QTest::newRow("whole range") << "Acme Traders" << std::optional<qint64>() << "";
        // A floor of 0 adds no ZKFROMALTID line, the same as no floor.
        QTest::newRow("floor 0 is no floor") << "Acme Traders" << std::optional<qint64>(0) << "";
        QTest::newRow("incremental") << "Acme Traders" << std::optional<qint64>(120)
                                     << "<ZKFROMALTID>120</ZKFROMALTID>";
    }
    void request()
    {
        QFETCH(QString, company);
        QFETCH(std::optional<qint64>, floor);
        QFETCH(QString, floorLine);
        // The request is fixed byte for byte, with two-space indents and newlines. With no floor,
        // %1 becomes empty and its line keeps only its indentation.
        const QString expected = QStringLiteral("<ENVELOPE>\n"
                                                "  <HEADER>\n"
                                                "    <VERSION>1</VERSION>\n"
                                                "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
                                                "    <TYPE>Data</TYPE>\n"
                                                "    <ID>ZK_VoucherReport</ID>\n"
                                                "  </HEADER>\n"
                                                "  <BODY>\n"
                                                "    <DESC>\n"
                                                "      <STATICVARIABLES>\n"
                                                "        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                                                "        <SVCURRENTCOMPANY>Acme Traders</SVCURRENTCOMPANY>\n"
                                                "        <SVFROMDATE TYPE=\"Date\">20240401</SVFROMDATE>\n"
                                                "        <SVTODATE TYPE=\"Date\">20250331</SVTODATE>\n"
                                                "        %1\n"
                                                "      </STATICVARIABLES>\n"
                                                "    </DESC>\n"
                                                "  </BODY>\n"
                                                "</ENVELOPE>")
                                     .arg(floorLine);
        // Arguments are the company, the from date, the floor, then the to date.
        QCOMPARE(VoucherRequests::voucherCollection(company, "20240401", floor, "20250331"), expected);
    }

    void requestEscapesTheCompany()
    {
        // The ampersand and the angle brackets are escaped and the double quote is left as is, and
        // the whole request must still parse.
        const QString request =
            VoucherRequests::voucherCollection(QStringLiteral("A & B <Co> \"x\""), "20240401", 5, "20250331");
        QVERIFY(request.contains(
            QStringLiteral("<SVCURRENTCOMPANY>A &amp; B &lt;Co&gt; \"x\"</SVCURRENTCOMPANY>")));
        QVERIFY(pugixmlAccepts(request.toUtf8()));
    }

    // Answers are kept as bytes; they must read exactly as the gateway's
    // text decoding (strict UTF-8, else Latin-1) would have read them.
    void answerBytesReadAsText_data()
    {
        // Rows put multi-byte sequences and faults after ASCII runs and across eight-byte
        // boundaries.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QByteArray("<ENVELOPE>plain</ENVELOPE>");
        QTest::newRow("two, three and four bytes")
            << QByteArray("Caf\xC3\xA9 \xE2\x82\xB9 100 \xF0\x9F\x93\xA6");
        QTest::newRow("single-byte code page") << QByteArray("Soci\xE9t\xE9 G\xE9n\xE9rale");
        QTest::newRow("invalid byte after a long ascii run")
            << QByteArray("<ENVELOPE><NAME>abcdefgh\xFF</NAME>");
        // Overlong forms, encoded surrogates, values past U+10FFFF and a sequence cut at the end
        // must all be rejected, exactly as the strict decoder rejects them.
        QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF"
                                                      "b");
        QTest::newRow("encoded surrogate") << QByteArray("a\xED\xA0\x80"
                                                         "b");
        QTest::newRow("beyond U+10FFFF") << QByteArray("a\xF4\x90\x80\x80"
                                                       "b");
        QTest::newRow("cut sequence at the end") << QByteArray("abc\xE2\x82");
        QTest::newRow("sequences across eight-byte words")
            << QByteArray("abcdefg\xC3\xA9hijklmn\xF0\x9F\x93\xA6opqrstuvw\xE2\x82\xB9xyz0123456789");
    }
    void answerBytesReadAsText()
    {
        QFETCH(QByteArray, bytes);
        const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
        // Stateless makes decode treat the bytes as complete input, so a sequence cut at the end
        // counts as an error instead of waiting for more bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString expected = decoder.decode(bytes);
        const bool valid = !decoder.hasError();
        // Utf8Text::isValid must agree with the decoder on every row, invalid ones included.
        QCOMPARE(Utf8Text::isValid(view), valid);
        if (!valid)
            expected = QString::fromLatin1(bytes);
        // Invalid bytes are rewritten from Latin-1 into UTF-8, so the checks below always get
        // valid UTF-8.
        const QByteArray utf8 = valid ? bytes : Utf8Text::fromLatin1(view);
        const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
        QCOMPARE(QString::fromUtf8(utf8), expected);
        // The length counts UTF-16 units, matching QString::size, so a four-byte sequence counts
        // as 2.
        QCOMPARE(Utf8Text::utf16Length(text), expected.size());
        // Taking 5 units must match QString::left, including where a cut would fall inside a
        // surrogate pair.
        QCOMPARE(Utf8Text::left(text, 5), expected.left(5));
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestVoucherAnswerScanner)
#include "test_voucher_answer_scanner.moc"
