/*
 * Checks how XmlElementReader pulls cleaned text, attributes and integers out of the direct
 * children of one pugixml element. Every test parses a byte fixture with pugixml, picks the
 * element to read, builds a reader with a TagForms choice and compares what it returns with the
 * expected value. The TagForms rows pin down which spellings of a tag are tried and in what order.
 * Each txt row runs once on the plain fixture and once on the padded one, so the two ways of
 * finding a child must agree.
 */
#include <QTest>

#include "core/values/xml_element_reader.h"

// Lets TagForms values travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(TagForms)

namespace {

// One voucher-like element; the padded copy has enough children to be read
// through the name index, the plain one (eleven children) through a scan.
QByteArray fixture(bool padded)
{
    QByteArray padding;
    // Twenty PAD_0 to PAD_19 children bring VOUCHER to 31 direct children; without them it has
    // eleven.
    if (padded) {
        for (int i = 0; i < 20; ++i)
            padding += "<PAD_" + QByteArray::number(i) + ">p</PAD_" + QByteArray::number(i) + ">";
    }
    // The VOUCHER holds deliberate near-duplicates: GUID twice around a lower-case guid, party
    // before PARTY, an empty REF before a filled ref, and the attributes NAME and name side by
    // side, so each row shows which one a lookup order picks. The LINE sibling feeds the integer
    // tests.
    return "<ENVELOPE><VOUCHER NAME=\" Alpha&#4; \" name=\"lower\" code=\"c\" TYPE=\"t\">" + padding +
           "<GUID>g-1</GUID>"
           "<guid>lower-guid</guid>"
           "<GUID>second GUID</GUID>"
           "<party>lower party</party>"
           "<PARTY>UPPER PARTY</PARTY>"
           "<Mixed>mixed</Mixed>"
           "<NARRATION>&#4; Part one <B>bold</B><![CDATA[ cdata ]]> end </NARRATION>"
           "<REF/>"
           "<ref>lower ref</ref>"
           "<AMOUNT>\r\n 1,000.00 \r\n</AMOUNT>"
           "<INNER><DEEP>deep</DEEP></INNER>"
           "</VOUCHER>"
           "<LINE><ALTER_ID>n/a</ALTER_ID><ALTERID> 120 "
           "</ALTERID><MASTER_ID>-7</MASTER_ID><GUID>g</GUID></LINE>"
           "</ENVELOPE>";
}

} // namespace

class TestXmlElementReader : public QObject
{
    Q_OBJECT

private slots:
    void txt_data();
    void txt();
    void attr_data();
    void attr();
    void oneCaseChildren_data();
    void oneCaseChildren();
    void txtFirstNonEmpty();
    void firstInteger_data();
    void firstInteger();
    void textOfDeepNesting();
};

// Columns are the fixture choice, the spellings to try, the tag asked for and the text expected;
// an empty string stands both for no match and for an empty element.
void TestXmlElementReader::txt_data()
{
    QTest::addColumn<bool>("padded");
    QTest::addColumn<TagForms>("forms");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");

    const TagForms three = TagForms::ExactThenLowerThenUpper;
    const TagForms two = TagForms::ExactThenUpper;
    const TagForms exact = TagForms::Exact;
    for (const bool padded : {false, true}) {
        // The lambda names each row after its fixture and has already streamed padded, so every
        // case below appears twice, 26 rows in all.
        const auto row = [padded](const char* name) -> QTestData& {
            return QTest::addRow("%s %s", padded ? "indexed" : "scanned", name) << padded;
        };
        row("exact name, first of its name") << three << "GUID"
                                             << "g-1";
        row("exact lower-case name") << three << "guid"
                                     << "lower-guid";
        // With three forms, "Guid" misses exactly, then "guid" hits, so the upper-case GUID is
        // never reached.
        row("three-form tries lower case before upper") << three << "Guid"
                                                        << "lower-guid";
        // Two forms skip the lower-case step, so "Guid" falls to "GUID" and takes its first
        // occurrence, "g-1" rather than "second GUID".
        row("two-form skips lower case") << two << "Guid"
                                         << "g-1";
        row("exact read finds no other spelling") << exact << "Guid"
                                                  << "";
        row("three-form lower case wins over upper") << three << "Party"
                                                     << "lower party";
        row("two-form upper case") << two << "Party"
                                   << "UPPER PARTY";
        // "MIXED", then "mixed", then "MIXED" again are tried; none equals "Mixed", so there is no
        // case-insensitive match.
        row("names compared exactly") << three << "MIXED"
                                      << "";
        // The text of NARRATION, of its B child and of the CDATA section is joined in order; the
        // leading &#4; and the outer blanks go, while the double blank between "cdata" and "end"
        // stays.
        row("text of nested elements and CDATA joined and cleaned") << three << "NARRATION"
                                                                    << "Part one bold cdata  end";
        // The exact REF exists but holds nothing, so the filled lower-case ref is never consulted.
        row("present but empty stops the search") << three << "REF"
                                                  << "";
        row("line ends and blanks trimmed") << three << "AMOUNT"
                                            << "1,000.00";
        // DEEP sits inside INNER, so it is a grandchild of VOUCHER and is not found.
        row("only direct children") << three << "DEEP"
                                    << "";
        row("absent") << three << "NOPE"
                      << "";
    }
}

void TestXmlElementReader::txt()
{
    QFETCH(bool, padded);
    QFETCH(TagForms, forms);
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    pugi::xml_document document;
    const QByteArray xml = fixture(padded);
    // load_buffer gets the byte count explicitly, so the buffer needs no terminating zero.
    QVERIFY(document.load_buffer(xml.constData(), std::size_t(xml.size())));
    // The reader is built on VOUCHER, so only its direct children are looked at.
    const XmlElementReader reader(document.child("ENVELOPE").child("VOUCHER"), forms);
    QCOMPARE(QString::fromStdString(reader.txt(tag.toStdString())), expected);
}

// Indexed elements whose children all share one letter case: the other
// spellings are still found where they exist.
void TestXmlElementReader::oneCaseChildren_data()
{
    QTest::addColumn<bool>("upperChildren");
    QTest::addColumn<TagForms>("forms");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");
    const TagForms three = TagForms::ExactThenLowerThenUpper;
    // The children are upper case: "guid" misses exactly and as lower case, and the upper form
    // finds GUID.
    QTest::newRow("upper children, lower tag") << true << three << "guid"
                                               << "g";
    QTest::newRow("upper children, mixed tag") << true << three << "Guid"
                                               << "g";
    QTest::newRow("upper children, two-form mixed tag") << true << TagForms::ExactThenUpper << "Guid"
                                                        << "g";
    QTest::newRow("lower children, upper tag") << false << three << "GUID"
                                               << "g";
    QTest::newRow("lower children, mixed tag") << false << three << "Guid"
                                               << "g";
    // Every name is lower case here and two forms never try lower case, so "GUID" finds nothing
    // even though guid exists.
    QTest::newRow("lower children, two-form upper tag") << false << TagForms::ExactThenUpper << "GUID"
                                                        << "";
}

void TestXmlElementReader::oneCaseChildren()
{
    QFETCH(bool, upperChildren);
    QFETCH(TagForms, forms);
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    // The same twenty pads as the padded fixture, plus GUID, give V 21 children.
    QByteArray xml = "<V>";
    for (int i = 0; i < 20; ++i)
        xml += "<PAD_" + QByteArray::number(i) + ">p</PAD_" + QByteArray::number(i) + ">";
    xml += "<GUID>g</GUID></V>";
    // toLower lowers every name, V and the pads included; the texts "p" and "g" are already lower
    // case, so the expected value is the same either way.
    if (!upperChildren)
        xml = xml.toLower();
    pugi::xml_document document;
    QVERIFY(document.load_buffer(xml.constData(), std::size_t(xml.size())));
    // first_child is V (or v) itself, since the buffer starts with it.
    const XmlElementReader reader(document.first_child(), forms);
    QCOMPARE(QString::fromStdString(reader.txt(tag.toStdString())), expected);
}

// Attributes are read from the plain VOUCHER with a reader built for exact tags; the rows show
// attr still falls back to the all-lower-case name, but never to upper case.
void TestXmlElementReader::attr_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // " Alpha&#4; " comes back as "Alpha", with the blanks and the character reference cleaned
    // away.
    QTest::newRow("exact, cleaned") << "NAME"
                                    << "Alpha";
    QTest::newRow("lower-case fallback") << "Name"
                                         << "lower";
    QTest::newRow("lower case of a mixed name") << "Code"
                                                << "c";
    // "type" is already lower case, so it is the only name tried and TYPE is missed.
    QTest::newRow("upper case is not tried") << "type"
                                             << "";
    QTest::newRow("absent") << "GUID"
                            << "";
}

void TestXmlElementReader::attr()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    pugi::xml_document document;
    const QByteArray xml = fixture(false);
    QVERIFY(document.load_buffer(xml.constData(), std::size_t(xml.size())));
    const XmlElementReader reader(document.child("ENVELOPE").child("VOUCHER"), TagForms::Exact);
    QCOMPARE(QString::fromStdString(reader.attr(name.toStdString())), expected);
}

void TestXmlElementReader::txtFirstNonEmpty()
{
    pugi::xml_document document;
    const QByteArray xml = fixture(false);
    QVERIFY(document.load_buffer(xml.constData(), std::size_t(xml.size())));
    const XmlElementReader reader(document.child("ENVELOPE").child("VOUCHER"), TagForms::Exact);
    // REF is present but empty, so the text of the second tag, ref, is returned.
    QCOMPARE(reader.txtFirstNonEmpty("REF", "ref"), std::string("lower ref"));
    // GUID already has text, so the first GUID's "g-1" is the answer.
    QCOMPARE(reader.txtFirstNonEmpty("GUID", "ref"), std::string("g-1"));
    // When neither tag exists the result is an empty string.
    QCOMPARE(reader.txtFirstNonEmpty("NOPE", "NONE"), std::string());
}

void TestXmlElementReader::firstInteger_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<qint64>("expected");

    // All rows read from LINE; "-7" parses with its sign, so the second tag is not needed.
    QTest::newRow("first is a number") << "MASTER_ID"
                                       << "ALTERID" << qint64(-7);
    // "n/a" is no number, so ALTERID's " 120 " is used, its surrounding blanks allowed.
    QTest::newRow("first not a number, second used") << "ALTER_ID"
                                                     << "ALTERID" << qint64(120);
    QTest::newRow("first absent, second used") << "NOPE"
                                               << "ALTERID" << qint64(120);
    // "n/a" and "g" both fail to parse, leaving 0.
    QTest::newRow("neither is a number") << "ALTER_ID"
                                         << "GUID" << qint64(0);
    // An empty second tag is accepted and finds nothing, so the result is 0.
    QTest::newRow("single tag, not a number") << "ALTER_ID"
                                              << "" << qint64(0);
}

void TestXmlElementReader::firstInteger()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(qint64, expected);
    pugi::xml_document document;
    const QByteArray xml = fixture(false);
    QVERIFY(document.load_buffer(xml.constData(), std::size_t(xml.size())));
    const XmlElementReader reader(document.child("ENVELOPE").child("LINE"), TagForms::Exact);
    QCOMPARE(reader.firstInteger(first.toStdString(), second.toStdString()), expected);
}

// A hostile answer nested a million deep once exhausted the stack.
void TestXmlElementReader::textOfDeepNesting()
{
    // A million nested B elements wrap "b" between "a" and "c"; pugixml must parse it and the text
    // must still come out whole.
    constexpr int depth = 1000000;
    const QByteArray xml = "<V><NARRATION>a" + QByteArray("<B>").repeated(depth) + "b" +
                           QByteArray("</B>").repeated(depth) + "c</NARRATION><TAIL>t</TAIL></V>";
    pugi::xml_document document;
    QVERIFY(document.load_buffer(xml.constData(), std::size_t(xml.size())));
    const XmlElementReader reader(document.child("V"), TagForms::Exact);
    // The text of every level is gathered in document order into "abc".
    QCOMPARE(reader.txt("NARRATION"), std::string("abc"));
    // Reading TAIL after the deep subtree shows the sibling behind it is still found.
    QCOMPARE(reader.txt("TAIL"), std::string("t"));
}

QTEST_GUILESS_MAIN(TestXmlElementReader)
#include "test_xml_element_reader.moc"
