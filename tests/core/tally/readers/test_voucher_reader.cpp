/*
 * Checks VoucherReader, which turns one VOUCHER element into a JSON record string, and its batch
 * reading over the ranges VoucherAnswerScanner finds. Single-voucher rows wrap raw children in a
 * VOUCHER with a GUID, parse them with pugixml, call the private element parser through
 * VoucherReaderTestAccess, and parse the record back as ordered JSON so key order can be checked
 * too. Batch rows build a whole answer, scan it and pass the text, ranges and an alter-id floor to
 * readVouchers. The rows fix how caret-separated flat lists pair up, when nested LED and INV
 * elements replace them, and how totals, party, dates, flags and the alter-id checkpoint come out.
 */
#include <QTest>

#include <nlohmann/json.hpp>

#include "core/tally/readers/voucher_answer_scanner.h"
#include "core/tally/readers/voucher_reader.h"
#include "support/core/voucher_reader_test_access.h"

using Json = nlohmann::ordered_json;

namespace {

// The record of one VOUCHER holding a GUID and the given children (raw XML);
// null when the reader drops the voucher.
Json voucherRecord(const QByteArray& children, const QByteArray& guid = "<GUID>g-1</GUID>")
{
    // The GUID goes first; callers can pass another spelling or an empty string to leave the
    // voucher without one.
    const QByteArray xml = "<VOUCHER>" + guid + children + "</VOUCHER>";
    pugi::xml_document doc;
    // A broken fixture gives a JSON string, which fails every comparison instead of passing for a
    // dropped voucher.
    if (!doc.load_buffer(xml.constData(), std::size_t(xml.size())))
        return Json::parse("\"fixture is not XML\"");
    // document_element is the VOUCHER itself.
    const std::optional<VoucherReader::Voucher> voucher =
        VoucherReaderTestAccess::_parseVoucherElement(doc.document_element());
    // nullptr tells a dropped voucher apart from a record.
    if (!voucher)
        return nullptr;
    return Json::parse(voucher->record);
}

void compareJson(const Json& actual, const QByteArray& expectedText)
{
    // Parsing the expected text makes layout in the fixtures irrelevant; with ordered_json,
    // objects also compare by key order.
    const Json expected = Json::parse(expectedText.toStdString());
    // On failure both sides are printed as compact dumps.
    QVERIFY2(actual == expected, qPrintable(QStringLiteral("\n   actual: %1\n expected: %2")
                                                .arg(QString::fromStdString(actual.dump()),
                                                     QString::fromStdString(expected.dump()))));
}

// Same check for values built in code rather than parsed from text.
void sameJson(const Json& actual, const Json& expected)
{
    QVERIFY2(actual == expected, qPrintable(QStringLiteral("%1, expected %2")
                                                .arg(QString::fromStdString(actual.dump()),
                                                     QString::fromStdString(expected.dump()))));
}

// Each body is wrapped in VOUCHER tags inside one ENVELOPE, with CRLF after each element.
QByteArray answerOf(const QList<QByteArray>& vouchers)
{
    QByteArray xml = "<ENVELOPE>\r\n";
    for (const QByteArray& voucher : vouchers)
        xml += "<VOUCHER>" + voucher + "</VOUCHER>\r\n";
    return xml + "</ENVELOPE>";
}

} // namespace

// The single-voucher slots compare one key of the record; the last two read whole answers in
// batch.
class TestVoucherReader : public QObject
{
    Q_OBJECT

private slots:
    void flatLedgerEntries_data()
    {
        QTest::addColumn<QByteArray>("children");
        QTest::addColumn<QByteArray>("expected");
        // Lists split on '^' and pair by position. 'Yes' gives true and 'No' false, and an absent
        // party list gives false.
        QTest::newRow("parallel lists")
            << QByteArray("<LED_NAMES>Cash^Sales</LED_NAMES><LED_AMTS>-1000^1000</LED_AMTS>"
                          "<LED_POS>Yes^No</LED_POS><LED_IS_PARTY>No^No</LED_IS_PARTY>")
            << QByteArray(
                   R"([{"ledger_name":"Cash","amount":-1000,"is_deemed_positive":true,"is_party_ledger":false},
                                                         {"ledger_name":"Sales","amount":1000,"is_deemed_positive":false,"is_party_ledger":false}])");
        // An amount list whose count differs from the names is dropped whole, so both lines get 0,
        // while the POS list of the right length still applies.
        QTest::newRow("short amount list is ignored whole")
            << QByteArray(
                   "<LED_NAMES>Cash^Sales</LED_NAMES><LED_AMTS>-1000</LED_AMTS><LED_POS>Yes^No</LED_POS>")
            << QByteArray(
                   R"([{"ledger_name":"Cash","amount":0,"is_deemed_positive":true,"is_party_ledger":false},
                             {"ledger_name":"Sales","amount":0,"is_deemed_positive":false,"is_party_ledger":false}])");
        // Flags are trimmed before comparing, so ' Yes ' is true, but the comparison is
        // case-sensitive, so 'YES' is false.
        QTest::newRow("flags compare case-sensitively")
            << QByteArray("<LED_NAMES>Cash</LED_NAMES><LED_AMTS>5</LED_AMTS><LED_POS>YES</"
                          "LED_POS><LED_IS_PARTY> Yes </LED_IS_PARTY>")
            << QByteArray(
                   R"([{"ledger_name":"Cash","amount":5,"is_deemed_positive":false,"is_party_ledger":true}])");
        // An empty name skips its line yet keeps positions, so Sales pairs with amount 2 and not
        // 1. The &#4; control character and the blank before Tax are trimmed away.
        QTest::newRow("empty name keeps the later lines in place")
            << QByteArray("<LED_NAMES>^Sales^&#4; Tax</LED_NAMES><LED_AMTS>1^2^3</LED_AMTS>"
                          "<LED_POS>Yes^No^Yes</LED_POS><LED_IS_PARTY>Yes^Yes^No</LED_IS_PARTY>")
            << QByteArray(
                   R"([{"ledger_name":"Sales","amount":2,"is_deemed_positive":false,"is_party_ledger":true},
                             {"ledger_name":"Tax","amount":3,"is_deemed_positive":true,"is_party_ledger":false}])");
        // Blanks and grouping commas are dropped: ' 1,23,456.50 Dr' gives 123456.5 with Dr leaving
        // the sign alone, and '(-)500' gives -500. With no POS list both flags are false.
        QTest::newRow("amounts with separators and Dr")
            << QByteArray("<LED_NAMES>A^B</LED_NAMES><LED_AMTS> 1,23,456.50 Dr^(-)500</LED_AMTS>")
            << QByteArray(
                   R"([{"ledger_name":"A","amount":123456.5,"is_deemed_positive":false,"is_party_ledger":false},
                             {"ledger_name":"B","amount":-500,"is_deemed_positive":false,"is_party_ledger":false}])");
        // Names that are only blanks count as empty, so no lines come out.
        QTest::newRow("no names") << QByteArray("<LED_NAMES> ^ </LED_NAMES><LED_AMTS>1^2</LED_AMTS>")
                                  << QByteArray("[]");
        // Lower-case tag names are read as well.
        QTest::newRow("lower-case tags")
            << QByteArray("<led_names>Cash</led_names><led_amts>7</led_amts>")
            << QByteArray(
                   R"([{"ledger_name":"Cash","amount":7,"is_deemed_positive":false,"is_party_ledger":false}])");
    }
    void flatLedgerEntries()
    {
        QFETCH(QByteArray, children);
        QFETCH(QByteArray, expected);
        // Only ledger_entries is compared.
        compareJson(voucherRecord(children)["ledger_entries"], expected);
    }

    void inventoryEntries_data()
    {
        QTest::addColumn<QByteArray>("children");
        QTest::addColumn<QByteArray>("expected");
        // Unlike ledger amounts, a short item amount list still pairs by position: Pen gets 100
        // and Ink 0. With no POS list is_deemed_positive is null.
        QTest::newRow("amounts pair by position without a count check")
            << QByteArray("<STK_ITEMS>Pen^Ink</STK_ITEMS><STK_AMTS>100</STK_AMTS>")
            << QByteArray(
                   R"([{"stock_item_name":"Pen","rate":"","unit":"","amount":100,"actual_qty":"","billed_qty":"","discount":"","is_deemed_positive":null,"description":"","godown":""},
                             {"stock_item_name":"Ink","rate":"","unit":"","amount":0,"actual_qty":"","billed_qty":"","discount":"","is_deemed_positive":null,"description":"","godown":""}])");
        // '12.50/Nos' splits at the slash into rate and unit, and ' 1,200.00 / Box ' trims to
        // '1,200.00' and 'Box'. The one-entry STK_UNIT replaces only Pen's unit, yet the one-entry
        // billed quantity list is dropped. Here 'yes' counts as true, unlike the ledger flags.
        QTest::newRow("rate carries the unit; STK_UNIT replaces it")
            << QByteArray(
                   "<STK_ITEMS>Pen^Ink</STK_ITEMS><STK_RATES>12.50/Nos^ 1,200.00 / Box "
                   "</STK_RATES><STK_UNIT>Pcs</STK_UNIT>"
                   "<STK_ACTUAL_QTY>2 Nos^1 Box</STK_ACTUAL_QTY><STK_BILLED_QTY>2 Nos</STK_BILLED_QTY>"
                   "<STK_POS>yes^No</STK_POS><STK_DESC>blue^</STK_DESC><STK_GODOWN>Main^Main</STK_GODOWN>")
            << QByteArray(
                   R"([{"stock_item_name":"Pen","rate":"12.50","unit":"Pcs","amount":0,"actual_qty":"2 Nos","billed_qty":"","discount":"","is_deemed_positive":true,"description":"blue","godown":"Main"},
                             {"stock_item_name":"Ink","rate":"1,200.00","unit":"Box","amount":0,"actual_qty":"1 Box","billed_qty":"","discount":"","is_deemed_positive":false,"description":"","godown":"Main"}])");
        // The rate list with another length is dropped whole, and so is the single discount.
        QTest::newRow("rate list of another length is ignored")
            << QByteArray("<STK_ITEMS>Pen^Ink</STK_ITEMS><STK_RATES>12.50/Nos</STK_RATES><STK_DISCOUNT>5</"
                          "STK_DISCOUNT>")
            << QByteArray(
                   R"([{"stock_item_name":"Pen","rate":"","unit":"","amount":0,"actual_qty":"","billed_qty":"","discount":"","is_deemed_positive":null,"description":"","godown":""},
                             {"stock_item_name":"Ink","rate":"","unit":"","amount":0,"actual_qty":"","billed_qty":"","discount":"","is_deemed_positive":null,"description":"","godown":""}])");
        // Plain '18^12' gives no GST rates. For HSN a leading '~' is stripped: '~' alone leaves
        // nothing, and '~ 9608 ' gives '9608' on Ink. The hsn key is present only when set.
        QTest::newRow("GST rates are read only with a tilde")
            << QByteArray("<STK_ITEMS>Pen^Ink</STK_ITEMS><STK_GST_RATE>18^12</STK_GST_RATE><STK_HSN>~^~ 9608 "
                          "</STK_HSN>")
            << QByteArray(
                   R"([{"stock_item_name":"Pen","rate":"","unit":"","amount":0,"actual_qty":"","billed_qty":"","discount":"","is_deemed_positive":null,"description":"","godown":""},
                             {"stock_item_name":"Ink","rate":"","unit":"","amount":0,"actual_qty":"","billed_qty":"","discount":"","is_deemed_positive":null,"description":"","godown":"","hsn":"9608"}])");
        // The empty middle item is skipped but keeps its place, so Ink pairs with amount 3 and GST
        // '~ 12.5', read as 12.5. The middle '~5' and amount 2 go unused.
        QTest::newRow("tilde GST rates")
            << QByteArray("<STK_ITEMS>Pen^^Ink</STK_ITEMS><STK_GST_RATE>~18^~5^~ "
                          "12.5</STK_GST_RATE><STK_AMTS>1^2^3</STK_AMTS>")
            << QByteArray(
                   R"([{"stock_item_name":"Pen","rate":"","unit":"","amount":1,"actual_qty":"","billed_qty":"","discount":"","is_deemed_positive":null,"description":"","godown":"","gst_rate":18},
                             {"stock_item_name":"Ink","rate":"","unit":"","amount":3,"actual_qty":"","billed_qty":"","discount":"","is_deemed_positive":null,"description":"","godown":"","gst_rate":12.5}])");
        // '~Exempt' is no number, so gst_rate is left out rather than set to 0.
        QTest::newRow("a GST rate that is no number is left out")
            << QByteArray("<STK_ITEMS>Pen</STK_ITEMS><STK_GST_RATE>~Exempt</STK_GST_RATE>")
            << QByteArray(
                   R"([{"stock_item_name":"Pen","rate":"","unit":"","amount":0,"actual_qty":"","billed_qty":"","discount":"","is_deemed_positive":null,"description":"","godown":""}])");
        // With no item names there are no entries, whatever the amounts.
        QTest::newRow("no items") << QByteArray("<STK_ITEMS></STK_ITEMS><STK_AMTS>5</STK_AMTS>")
                                  << QByteArray("[]");
    }
    void inventoryEntries()
    {
        QFETCH(QByteArray, children);
        QFETCH(QByteArray, expected);
        compareJson(voucherRecord(children)["inventory_entries"], expected);
    }

    void billsAndEwayBills_data()
    {
        QTest::addColumn<QByteArray>("children");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected");
        // '1-Apr-24' and '2-Apr-2024' both become yyyymmdd. A due date that parses becomes
        // yyyymmdd in bill_credit_period, and other text such as '30 Days' is kept as given.
        QTest::newRow("bill lists pair by position")
            << QByteArray("<BILL_NAMES>INV-1^INV-2</BILL_NAMES><BILL_AMTS>500^-20.5</"
                          "BILL_AMTS><BILL_TYPES>New Ref^Agst Ref</BILL_TYPES>"
                          "<BILL_DATES>1-Apr-24^2-Apr-2024</BILL_DATES><BILL_DUE_DATES>30 "
                          "Days^1-May-24</BILL_DUE_DATES>")
            << QByteArray("bill_allocations")
            << QByteArray(
                   R"([{"bill_name":"INV-1","amount":500,"bill_credit_period":"30 Days","bill_type":"New Ref","bill_date":"20240401"},
                             {"bill_name":"INV-2","amount":-20.5,"bill_credit_period":"20240501","bill_type":"Agst Ref","bill_date":"20240402"}])");
        // An empty bill name must not hand its amount to the next bill.
        QTest::newRow("empty bill name keeps its place")
            << QByteArray("<BILL_NAMES>^INV-1</BILL_NAMES><BILL_AMTS>0^500</BILL_AMTS>")
            << QByteArray("bill_allocations")
            << QByteArray(
                   R"([{"bill_name":"INV-1","amount":500,"bill_credit_period":"","bill_type":"","bill_date":""}])");
        // Unlike ledger amounts, shorter bill lists fill the bills they reach and leave the rest
        // blank or 0.
        QTest::newRow("shorter companion lists leave blanks")
            << QByteArray(
                   "<BILL_NAMES>A^B</BILL_NAMES><BILL_AMTS>10</BILL_AMTS><BILL_TYPES>New Ref</BILL_TYPES>")
            << QByteArray("bill_allocations")
            << QByteArray(
                   R"([{"bill_name":"A","amount":10,"bill_credit_period":"","bill_type":"New Ref","bill_date":""},
                             {"bill_name":"B","amount":0,"bill_credit_period":"","bill_type":"","bill_date":""}])");
        // Without bill names, amounts alone give no bills.
        QTest::newRow("no bills") << QByteArray("<BILL_AMTS>10</BILL_AMTS>") << QByteArray("bill_allocations")
                                  << QByteArray("[]");
        // Empty leading entries are skipped but hold their place, so '3-Apr-24' in EWAY_VALID
        // belongs to 1811. '1811 ' is trimmed and '&#4;Bill' loses its control character.
        QTest::newRow("e-way bills")
            << QByteArray(
                   "<EWAY_BILLS>^1811 ^1812</EWAY_BILLS><EWAY_DATES>^1-Apr-24^2-Apr-24</EWAY_DATES>"
                   "<EWAY_VALID>^3-Apr-24</EWAY_VALID><EWAY_DOCTYPE>^Tax Invoice^&#4;Bill</EWAY_DOCTYPE>")
            << QByteArray("eway_bills")
            << QByteArray(
                   R"([{"bill_number":"1811","bill_date":"20240401","valid_upto":"20240403","document_type":"Tax Invoice"},
                             {"bill_number":"1812","bill_date":"20240402","valid_upto":"","document_type":"Bill"}])");
    }
    void billsAndEwayBills()
    {
        QFETCH(QByteArray, children);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        // key selects which array of the record is compared.
        compareJson(voucherRecord(children)[key.toStdString()], expected);
    }

    void nestedForm_data()
    {
        QTest::addColumn<QByteArray>("children");
        QTest::addColumn<QByteArray>("ledgers");
        QTest::addColumn<QByteArray>("inventory");
        // Named LED elements replace LED_NAMES and INV replaces STK_ITEMS. 'YES' and 'yes' are
        // true here, an empty L_POS gives null and a missing L_PARTY false. Nested BILLs become
        // the line's own bill_allocations with their own keys, present only on lines that have
        // bills, and the unnamed BILL is dropped. The empty I_UNIT leaves the unit 'Nos' from the
        // rate.
        QTest::newRow("nested lines win over the lists")
            << QByteArray("<LED_NAMES>Flat</LED_NAMES><STK_ITEMS>Flat item</STK_ITEMS>"
                          "<LINES><LED><L_NAME>Customer</L_NAME><L_AMT>-118</L_AMT><L_POS>YES</"
                          "L_POS><L_PARTY>yes</L_PARTY>"
                          "<BILLS><BILL><B_NAME>INV-9</B_NAME><B_AMT>118</B_AMT><B_TYPE>New "
                          "Ref</B_TYPE><B_DUE>1-May-24</B_DUE></BILL>"
                          "<BILL><B_NAME></B_NAME><B_AMT>1</B_AMT></BILL></BILLS></LED>"
                          "<LED><L_NAME>Sales</L_NAME><L_AMT>100</L_AMT><L_POS></L_POS></LED></LINES>"
                          "<INV><I_NAME>Pen</I_NAME><I_RATE>10/Nos</I_RATE><I_UNIT></I_UNIT><I_AMT>100</"
                          "I_AMT><I_QTY>10 Nos</I_QTY>"
                          "<I_BQTY>10 "
                          "Nos</I_BQTY><I_DISC>0</I_DISC><I_POS>No</I_POS><I_DESC>d</I_DESC><I_GODOWN>Main</"
                          "I_GODOWN></INV>")
            << QByteArray(
                   R"([{"ledger_name":"Customer","amount":-118,"is_deemed_positive":true,"is_party_ledger":true,
                               "bill_allocations":[{"name":"INV-9","amount":118,"bill_type":"New Ref","due_date":"1-May-24"}]},
                              {"ledger_name":"Sales","amount":100,"is_deemed_positive":null,"is_party_ledger":false}])")
            << QByteArray(
                   R"([{"stock_item_name":"Pen","rate":"10","unit":"Nos","amount":100,"actual_qty":"10 Nos","billed_qty":"10 Nos","discount":"0","is_deemed_positive":false,"description":"d","godown":"Main"}])");
        // LED and INV with blank or empty names don't count, so the flat lists are used; STK_HSN
        // without a tilde still gives hsn.
        QTest::newRow("nested elements without names fall back to the lists")
            << QByteArray("<LED><L_NAME> </L_NAME></LED><INV><I_NAME/></INV>"
                          "<LED_NAMES>Cash</LED_NAMES><STK_ITEMS>Pen</STK_ITEMS><STK_HSN>9608</STK_HSN>")
            << QByteArray(
                   R"([{"ledger_name":"Cash","amount":0,"is_deemed_positive":false,"is_party_ledger":false}])")
            << QByteArray(
                   R"([{"stock_item_name":"Pen","rate":"","unit":"","amount":0,"actual_qty":"","billed_qty":"","discount":"","is_deemed_positive":null,"description":"","godown":"","hsn":"9608"}])");
        // Ledgers and inventory pick their form separately: the nested LED wins for ledgers while
        // STK_ITEMS still feeds inventory.
        QTest::newRow("each form chosen on its own")
            << QByteArray("<LED><L_NAME>Cash</L_NAME><L_AMT>5</L_AMT></LED><STK_ITEMS>Pen</"
                          "STK_ITEMS><LED_NAMES>Flat</LED_NAMES>")
            << QByteArray(
                   R"([{"ledger_name":"Cash","amount":5,"is_deemed_positive":null,"is_party_ledger":false}])")
            << QByteArray(
                   R"([{"stock_item_name":"Pen","rate":"","unit":"","amount":0,"actual_qty":"","billed_qty":"","discount":"","is_deemed_positive":null,"description":"","godown":""}])");
    }
    void nestedForm()
    {
        QFETCH(QByteArray, children);
        QFETCH(QByteArray, ledgers);
        QFETCH(QByteArray, inventory);
        const Json record = voucherRecord(children);
        compareJson(record["ledger_entries"], ledgers);
        compareJson(record["inventory_entries"], inventory);
    }

    void totalAndParty_data()
    {
        QTest::addColumn<QByteArray>("children");
        QTest::addColumn<QString>("voucherType");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("party");
        // Customer -1180 is deemed positive but not the party; Sales 1000 is the only party line;
        // Tax 180 is neither.
        const QByteArray flat = "<LED_NAMES>Customer^Sales^Tax</LED_NAMES><LED_AMTS>-1180^1000^180</LED_AMTS>"
                                "<LED_POS>Yes^No^No</LED_POS><LED_IS_PARTY>No^Yes^No</LED_IS_PARTY>";
        // Sales sums the party lines, so only Sales counts for 1000, and with no PARTY element the
        // party line's name is used.
        QTest::newRow("sales counts party lines")
            << "<TYPE>Sales</TYPE>" + flat << "Sales" << 1000.0 << "Sales";
        // Receipt sums the magnitudes of the deemed-positive lines, Bank -300 and Cash -200 giving
        // 500, and the given PARTY is kept over the party line.
        QTest::newRow("receipt counts deemed-positive lines")
            << QByteArray(
                   "<TYPE>Receipt</TYPE><PARTY>Given Party</PARTY><LED_NAMES>Bank^Cash^Customer</LED_NAMES>"
                   "<LED_AMTS>-300^-200^500</LED_AMTS><LED_POS>Yes^Yes^No</LED_POS><LED_IS_PARTY>No^No^Yes</"
                   "LED_IS_PARTY>")
            << "Receipt" << 500.0 << "Given Party";
        // 'PAYMENT' takes the deemed-positive rule after lower-casing but is reported as written;
        // Customer's -1180 gives 1180.
        QTest::newRow("type compared in lower case")
            << "<TYPE>PAYMENT</TYPE>" + flat << "PAYMENT" << 1180.0 << "Sales";
        QTest::newRow("contra") << "<TYPE>Contra</TYPE>" + flat << "Contra" << 1180.0 << "Sales";
        // A blank type is reported as Journal and takes the deemed-positive rule.
        QTest::newRow("empty type is a journal") << "<TYPE> </TYPE>" + flat << "Journal" << 1180.0 << "Sales";
        // A type outside the known names sums the party lines even though it contains 'Journal'.
        QTest::newRow("other names take the party rule")
            << "<TYPE>Journal Sales</TYPE>" + flat << "Journal Sales" << 1000.0 << "Sales";
        // Nested lines without L_POS have a null flag and count for nothing, so only B's -7
        // counts, giving 7; with no party line the party is empty.
        QTest::newRow("unknown flags count for nothing")
            << QByteArray("<TYPE>Journal</TYPE><LED><L_NAME>A</L_NAME><L_AMT>-5</L_AMT></LED>"
                          "<LED><L_NAME>B</L_NAME><L_AMT>-7</L_AMT><L_POS>Yes</L_POS></LED>")
            << "Journal" << 7.0 << "";
        // With no lines the total is 0 and the party empty, not absent.
        QTest::newRow("no lines") << QByteArray("<TYPE>Sales</TYPE>") << "Sales" << 0.0 << "";
    }
    void totalAndParty()
    {
        QFETCH(QByteArray, children);
        QFETCH(QString, voucherType);
        QFETCH(double, total);
        QFETCH(QString, party);
        const Json record = voucherRecord(children);
        // get throws if a value has another JSON type, so this also checks the types.
        QCOMPARE(QString::fromStdString(record["voucher_type"].get<std::string>()), voucherType);
        QCOMPARE(record["total_amount"].get<double>(), total);
        QCOMPARE(QString::fromStdString(record["party_ledger_name"].get<std::string>()), party);
    }

    // Every key in its place, read in each of the three tag spellings.
    void recordShape()
    {
        // MASTER_ID has blanks around 42, NARRATION starts with a control character and holds
        // CRLF, LR_DATE has the two-digit year 50, and REF_DATE is not a valid date.
        const QByteArray children =
            "<MASTER_ID> 42 "
            "</MASTER_ID><alter_id>130</alter_id><TYPE>Sales</TYPE><NO>S/1</NO><DATE>1-Apr-24</DATE>"
            "<EFF_DATE>20240402</EFF_DATE><REF>R&amp;1</REF><NARRATION>&#4; Paid\r\n in full</NARRATION>"
            "<IS_CANCELLED>yes</IS_CANCELLED><IS_OPTIONAL>No</IS_OPTIONAL><is_invoice>Yes</is_invoice>"
            "<LR_DATE>5-Mar-50</LR_DATE><PAY_AMT>1,000.00</PAY_AMT><REF_DATE>x-Jan-2024</REF_DATE>"
            "<PLACE_OF_SUPPLY>Karnātaka</PLACE_OF_SUPPLY>";
        // A lower-case guid element still gives tally_guid.
        const Json record = voucherRecord(children, "<guid>lower-guid</guid>");
        // The expected keys in output order; ordered_json keeps the order the record was written
        // in.
        const std::vector<std::string> keys = {"tally_guid",
                                               "master_id",
                                               "voucher_type",
                                               "voucher_number",
                                               "voucher_date",
                                               "effective_date",
                                               "reference_number",
                                               "narration",
                                               "party_ledger_name",
                                               "alter_id",
                                               "is_cancelled",
                                               "is_optional",
                                               "is_invoice",
                                               "is_post_dated",
                                               "irn_cancelled",
                                               "persisted_view",
                                               "nature_of_voucher",
                                               "entry_mode",
                                               "party_gstin",
                                               "party_gstin_reg_type",
                                               "party_name",
                                               "party_mailing_name",
                                               "party_pincode",
                                               "place_of_supply",
                                               "state_name",
                                               "country_of_residence",
                                               "address",
                                               "consignee_address",
                                               "basic_buyer_name",
                                               "consignee_mailing_name",
                                               "consignee_state",
                                               "consignee_country",
                                               "consignee_pincode",
                                               "consignee_gstin",
                                               "bill_to_place",
                                               "ship_to_place",
                                               "basic_final_destination",
                                               "basic_shipped_by",
                                               "basic_order_ref",
                                               "basic_ship_doc_no",
                                               "basic_ship_vessel_no",
                                               "bill_of_lading_no",
                                               "bill_of_lading_date",
                                               "basic_due_date_of_pymt",
                                               "basic_shipping_date",
                                               "basic_order_date",
                                               "basic_purchase_order_no",
                                               "dispatch_from_name",
                                               "dispatch_from_state",
                                               "dispatch_from_place",
                                               "dispatch_from_pincode",
                                               "irn",
                                               "irn_ack_no",
                                               "irn_ack_date",
                                               "irn_qr_code",
                                               "payment_link",
                                               "payment_link_amount",
                                               "reference_date",
                                               "basic_datetime_of_invoice",
                                               "basic_datetime_of_removal",
                                               "basic_num_packages",
                                               "price_level",
                                               "total_amount",
                                               "ledger_entries",
                                               "inventory_entries",
                                               "bill_allocations",
                                               "eway_bills"};
        std::vector<std::string> actualKeys;
        for (auto it = record.begin(); it != record.end(); ++it)
            actualKeys.push_back(it.key());
        // The size is compared first so a mismatch shows the counts before the list check fails.
        QCOMPARE(actualKeys.size(), std::size_t(67));
        QVERIFY(actualKeys == keys);
        sameJson(record["tally_guid"], Json("lower-guid"));
        sameJson(record["master_id"], Json(42));
        sameJson(record["alter_id"], Json(130));
        sameJson(record["voucher_number"], Json("S/1"));
        // '1-Apr-24' becomes 20240401, and EFF_DATE already in yyyymmdd form is kept.
        sameJson(record["voucher_date"], Json("20240401"));
        sameJson(record["effective_date"], Json("20240402"));
        // The &amp; reference reads as a plain ampersand.
        sameJson(record["reference_number"], Json("R&1"));
        // Trimmed, with the CRLF and the blank after it turned into one space.
        sameJson(record["narration"], Json("Paid in full"));
        sameJson(record["is_cancelled"], Json(true));
        sameJson(record["is_optional"], Json(false));
        sameJson(record["is_invoice"], Json(true));
        // is_post_dated is false even though no element supplied it.
        sameJson(record["is_post_dated"], Json(false));
        // LR_DATE feeds bill_of_lading_date, and the year 50 is read as 1950.
        sameJson(record["bill_of_lading_date"], Json("19500305"));
        // payment_link_amount keeps the raw text with its comma, unlike the numeric amounts.
        sameJson(record["payment_link_amount"], Json("1,000.00"));
        // A date that doesn't parse is kept as written.
        sameJson(record["reference_date"], Json("x-Jan-2024"));
        sameJson(record["place_of_supply"], Json("Karnātaka"));
        // Keys with no source element are empty strings.
        sameJson(record["irn"], Json(""));
    }

    void numbersThatAreNotNumbers()
    {
        // '12a' and an empty value both give 0 instead of dropping the voucher.
        const Json record = voucherRecord("<MASTER_ID>12a</MASTER_ID><ALTER_ID></ALTER_ID>");
        sameJson(record["master_id"], Json(0));
        sameJson(record["alter_id"], Json(0));
    }

    // A hostile answer nested a million deep once exhausted the stack in
    // the search for ledger and inventory lines.
    void deepNestingIsWalkedWithoutRecursion()
    {
        // A million open tags and then a million close tags; a record must still come out both
        // without nested lines and with an LED after the deep element.
        constexpr int depth = 1000000;
        const QByteArray deep = QByteArray("<UDF>").repeated(depth) + QByteArray("</UDF>").repeated(depth);
        const Json flat = voucherRecord("<VOUCHERTYPENAME>Sales</VOUCHERTYPENAME>" + deep);
        QVERIFY(flat.is_object());
        const Json nested = voucherRecord("<VOUCHERTYPENAME>Sales</VOUCHERTYPENAME>" + deep +
                                          "<LED><LEDGERNAME>Cash</LEDGERNAME><AMOUNT>-5</AMOUNT></LED>");
        QVERIFY(nested.is_object());
    }

    void voucherWithoutGuidIsDropped()
    {
        // A GUID that trims to nothing counts as missing, the same as no GUID at all.
        QVERIFY(voucherRecord("<TYPE>Sales</TYPE>", "<GUID> &#4; </GUID>").is_null());
        QVERIFY(voucherRecord("<TYPE>Sales</TYPE>", "").is_null());
    }

    void acceptsByAlterId_data()
    {
        QTest::addColumn<qint64>("since");
        QTest::addColumn<QStringList>("guids");
        QTest::addColumn<qint64>("highest");
        // Only ids strictly above the floor are kept: 120 keeps b (130) and c (125), and 130 keeps
        // none. A floor of 0 keeps every voucher with a GUID, d included. highestAlterId is 130 in
        // each row, so it counts vouchers below the floor but not the GUID-less 900.
        QTest::newRow("above the checkpoint only") << qint64(120) << QStringList{"b", "c"} << qint64(130);
        QTest::newRow("whole range") << qint64(0) << QStringList{"a", "b", "c", "d"} << qint64(130);
        QTest::newRow("nothing newer") << qint64(130) << QStringList{} << qint64(130);
    }
    void acceptsByAlterId()
    {
        QFETCH(qint64, since);
        QFETCH(QStringList, guids);
        QFETCH(qint64, highest);
        const QByteArray answer =
            answerOf({"<GUID>a</GUID><ALTER_ID>100</ALTER_ID>", "<GUID>b</GUID><ALTER_ID>130</ALTER_ID>",
                      "<GUID>c</GUID><ALTER_ID>125</ALTER_ID>",
                      "<ALTER_ID>900</ALTER_ID>", // no GUID: dropped, id unused
                      "<GUID>d</GUID><ALTER_ID>n/a</ALTER_ID>"});
        const std::string_view text(answer.constData(), std::size_t(answer.size()));
        const VoucherAnswerScanner::Result scanned = VoucherAnswerScanner::scan(text);
        QVERIFY(scanned.ok);
        // The scanner reports all five, the GUID-less one included; only the reader drops it.
        QCOMPARE(scanned.vouchers.size(), std::size_t(5));
        // since is the floor, and records come back in answer order.
        const VoucherReader::Batch batch = VoucherReader::readVouchers(text, scanned.vouchers, since);
        QVERIFY(batch.error.empty());
        QStringList taken;
        for (const std::string& record : batch.records)
            taken << QString::fromStdString(Json::parse(record)["tally_guid"].get<std::string>());
        // Compared as a list, so order matters.
        QCOMPARE(taken, guids);
        QCOMPARE(batch.highestAlterId, highest);
    }

    // pugixml would turn &#0; into a NUL and cut the value there.
    void nulReferencesAreDropped()
    {
        // In the expected narration &#0; and &#x00; leave nothing behind, and neither do &#10; and
        // &#01;, so the result is 'abcdefgh'.
        const QByteArray answer =
            answerOf({"<GUID>g</GUID><NARRATION>ab&#0;cd&#x00;ef&#10;gh&#01;</NARRATION>"});
        const std::string_view text(answer.constData(), std::size_t(answer.size()));
        // The scan result is used without checking ok, since this answer is well-formed.
        const VoucherReader::Batch batch =
            VoucherReader::readVouchers(text, VoucherAnswerScanner::scan(text).vouchers, 0);
        QCOMPARE(batch.records.size(), std::size_t(1));
        sameJson(Json::parse(batch.records.front())["narration"], Json("abcdefgh"));
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestVoucherReader)
#include "test_voucher_reader.moc"
