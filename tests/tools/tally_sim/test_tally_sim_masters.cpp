/*
 * Tests a TallyPrime simulator's master data through the XML requests a bridge sends. Request
 * templates are read from files, the company name and AlterID floor are put in, and the result
 * goes to a RequestRouter over freshly generated SimData. The XML answer is parsed with pugixml
 * into an Answer. The tests cover SimFormat value forms, TdlExpression fields and filters, which
 * masters each request returns and in what order, incremental reads above an AlterID floor, add-on
 * and loaded-company gating, deterministic generation, MasterEditor edits and MasterDump output.
 * Each test function builds its own SimData, and edits made through MasterEditor show up in later
 * answers from that same data.
 */
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <pugixml.hpp>

#include "master_dump.h"
#include "master_editor.h"
#include "request_router.h"
#include "sim_data.h"
#include "sim_format.h"
#include "sim_generator.h"
#include "sim_stats.h"
#include "tdl_expression.h"

namespace {

// Turns simulator strings into QStrings so QCOMPARE can compare and print them; fromStdString
// reads the bytes as UTF-8.
QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The bridge's requests as it sends them, with the company name (escaped as
// the bridge escapes it) and the AlterID floor put in.
std::string request(const char* name, const std::string& company, std::int64_t floor = 0)
{
    // TALLY_SIM_REQUESTS is the template directory, and name is the file name without the .xml
    // suffix. qFatal ends the whole test run, not just the current test, when a template is
    // missing.
    QFile file(QStringLiteral(TALLY_SIM_REQUESTS "/%1.xml").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no request %s", name);
    std::string text = file.readAll().toStdString();
    std::string escaped;
    // Only '&' and '<' are escaped, so "A & B" becomes "A &amp; B"; quotes and every other
    // character pass through unchanged.
    for (char c : company)
        escaped += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
    // Only the first COMPANY_NAME is replaced, and 12 is the length of that placeholder.
    if (const auto at = text.find("COMPANY_NAME"); at != std::string::npos)
        text.replace(at, 12, escaped);
    // Every ALTER_ID_FLOOR is replaced, 14 characters each. Each search restarts from the
    // beginning, which still ends because the inserted digits never contain the placeholder.
    for (auto at = text.find("ALTER_ID_FLOOR"); at != std::string::npos; at = text.find("ALTER_ID_FLOOR"))
        text.replace(at, 14, std::to_string(floor));
    return text;
}

// Keeps the router's kind as its name string, the raw body for pattern checks and failure
// messages, and the parsed document for node queries.
struct Answer
{
    QString kind;
    std::string body;
    // If the body does not parse, this document has no children; ask ignores the load result, so
    // tests check first_child themselves.
    pugi::xml_document document;

    // The objects of that tag: the counts TallyPrime puts in DESC/CMPINFO
    // under the same tags name nothing.
    std::vector<pugi::xml_node> all(const char* tag) const
    {
        // An element counts as an object only when it has a NAME attribute or a NAME child. A bare
        // count such as <LEDGER>0</LEDGER> under CMPINFO therefore drops out.
        std::vector<pugi::xml_node> found;
        // The "//" query searches every depth in document order, so nested elements with the same
        // tag are returned too.
        for (auto node : document.select_nodes((std::string("//") + tag).c_str())) {
            if (node.node().attribute("NAME") || node.node().child("NAME"))
                found.push_back(node.node());
        }
        return found;
    }
    // The element of tag whose child `key` (or NAME attribute) reads `name`.
    pugi::xml_node named(const char* tag, const char* key, const std::string& name) const
    {
        // Returns the first match in document order, testing the NAME attribute before the `key`
        // child. When nothing matches, the empty node it returns gives empty text to later child()
        // and text() calls.
        for (auto node : all(tag)) {
            if (node.attribute("NAME").value() == name || node.child(key).text().get() == name)
                return node;
        }
        return {};
    }
};

// Three companies, the first two loaded, with small books.
SimData books()
{
    return SimGenerator::generate(3, 0, 21, 80, 30);
}

// Uses the current company, so currentCompany must be non-null: at least one company has to be
// loaded.
std::string firstOpen(SimData& data)
{
    return data.currentCompany()->name;
}

Answer ask(SimData& data, const std::string& text)
{
    // A fresh SimStats and RequestRouter are built for every request, but they work on the
    // caller's data. Edits made between calls therefore show in the next answer.
    SimStats stats;
    Answer answer;
    const SimAnswer raw = RequestRouter(data, stats).answer(text);
    // The kind becomes its name string so rows can compare against "inline_report", "addon_report"
    // and so on.
    answer.kind = q(std::string(requestKindName(raw.kind)));
    answer.body = raw.body;
    answer.document.load_string(raw.body.c_str());
    return answer;
}

} // namespace

// Each slot with a _data partner runs once per row that the partner adds.
class TestTallySimMasters : public QObject
{
    Q_OBJECT

private slots:
    void formatsValuesAsTallyPrime_data()
    {
        // type carries SimValue::Type as an int. number holds amounts in hundredths and quantities
        // in thousandths. text carries the unit, the yyyymmdd date or the string. native is the
        // form used in object XML and display the report form.
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("native");
        QTest::addColumn<QString>("display");
        const int amount = int(SimValue::Type::Amount);
        // TallyPrime leaves a zero amount empty in an object's XML.
        QTest::newRow("zero amount") << amount << qint64(0) << ""
                                     << ""
                                     << "0.00";
        // 99950 hundredths is 999.50 in both forms, since no grouping is needed below a thousand.
        QTest::newRow("below a thousand") << amount << qint64(99950) << ""
                                          << "999.50"
                                          << "999.50";
        // -12345650 hundredths is -123456.50. The display groups the last three digits and then
        // pairs, giving -1,23,456.50, while native has no separators.
        QTest::newRow("lakh, debit") << amount << qint64(-12345650) << ""
                                     << "-123456.50"
                                     << "-1,23,456.50";
        // 1000000000 hundredths is 10000000.00 natively and 1,00,00,000.00 when displayed.
        QTest::newRow("crore") << amount << qint64(1000000000) << ""
                               << "10000000.00"
                               << "1,00,00,000.00";
        // Native quantities start with a blank before the figure and the unit. 10000 thousandths
        // is a whole 10, so no decimals are shown.
        QTest::newRow("quantity") << int(SimValue::Type::Quantity) << qint64(10000) << "Nos"
                                  << " 10 Nos"
                                  << "10 Nos";
        // -2500 thousandths keeps three decimals natively (-2.500) but drops trailing zeros on
        // display (-2.5).
        QTest::newRow("part quantity") << int(SimValue::Type::Quantity) << qint64(-2500) << "Kgs"
                                       << " -2.500 Kgs"
                                       << "-2.5 Kgs";
        QTest::newRow("number") << int(SimValue::Type::Number) << qint64(42) << ""
                                << " 42"
                                << "42";
        // The date travels in text as yyyymmdd and number is ignored; the display form is
        // d-Mon-yyyy.
        QTest::newRow("date") << int(SimValue::Type::Date) << qint64(0) << "20230401"
                              << "20230401"
                              << "1-Apr-2023";
        // A reserved name gets a leading \x04 and a blank in both forms. The next row shows that a
        // name merely beginning with a reserved word stays plain.
        QTest::newRow("reserved name") << int(SimValue::Type::String) << qint64(0) << "Primary"
                                       << "\x04 Primary"
                                       << "\x04 Primary";
        QTest::newRow("ordinary name") << int(SimValue::Type::String) << qint64(0) << "Primary Stock"
                                       << "Primary Stock"
                                       << "Primary Stock";
    }
    void formatsValuesAsTallyPrime()
    {
        QFETCH(int, type);
        QFETCH(qint64, number);
        QFETCH(QString, text);
        QFETCH(QString, native);
        QFETCH(QString, display);
        // The last two SimValue members are left value-initialised.
        const SimValue value{SimValue::Type(type), text.toStdString(), number, {}, 0};
        QCOMPARE(q(SimFormat::native(value)), native);
        QCOMPARE(q(SimFormat::display(value)), display);
    }

    void evaluatesTheExpressionsOfInlineReports_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("text");
        // Method names match in any letter case, so $partygstin reads the PartyGSTIN field.
        QTest::newRow("method, any letter case") << "$partygstin"
                                                 << "27AAACA1234A1Z5";
        // ClosingBalance is -150000 hundredths, and $$String gives its display form -1,500.00.
        QTest::newRow("string of a debit amount") << "$$String:$ClosingBalance"
                                                  << "-1,500.00";
        // A negative balance is a debit and the positive OpeningBalance is not, so IsDebit answers
        // Yes and No.
        QTest::newRow("debit flag") << "$$IsDebit:$ClosingBalance"
                                    << "Yes";
        QTest::newRow("credit flag") << "$$IsDebit:$OpeningBalance"
                                     << "No";
        // A bare number keeps the leading blank of its native form, while $$String below drops it.
        QTest::newRow("number after a blank") << "$AlterID"
                                              << " 7";
        QTest::newRow("string of a number") << "$$String:$AlterID"
                                            << "7";
        // Indexes count from 1 and path segments match field names in any case. RATEDETAILS[3] is
        // the third of the three copied rate objects.
        QTest::newRow("path into sub-lists")
            << "$$String:$GSTDETAILS[1].STATEWISEDETAILS[1].RATEDETAILS[3].GSTRATE"
            << "18";
        // Indexing past the single GSTDetails entry yields empty text rather than an error.
        QTest::newRow("path beyond the list") << "$GSTDETAILS[2].APPLICABLEFROM"
                                              << "";
        // FullListEx joins every Address entry with "^", so the empty middle line shows as "^^".
        QTest::newRow("joined list") << "$$FullListEx:\"^\":Address:$Address"
                                     << "1 Main Road^^Pune";
        // A method the object lacks reads as empty text.
        QTest::newRow("missing method") << "$RoundingMethod"
                                        << "";
        QTest::newRow("literal") << "\"fixed\""
                                 << "fixed";
    }
    void evaluatesTheExpressionsOfInlineReports()
    {
        QFETCH(QString, expression);
        QFETCH(QString, text);
        // One ledger holds all the fields the expression rows read: flat values, a three-line
        // address list and a nested GST list.
        SimObject ledger;
        ledger.set("PartyGSTIN", SimValue::string("27AAACA1234A1Z5"));
        ledger.set("ClosingBalance", SimValue::amount(-150000));
        ledger.set("OpeningBalance", SimValue::amount(150000));
        ledger.set("AlterID", SimValue::integer(7));
        for (const char* line : {"1 Main Road", "", "Pune"}) {
            SimObject entry;
            entry.set("Address", SimValue::string(line));
            ledger.list("Address").push_back(entry);
        }
        // The same rate is pushed three times so that RATEDETAILS[3] exists.
        SimObject rate;
        rate.set("GSTRate", SimValue::rate("18"));
        SimObject state;
        for (int i = 0; i < 3; ++i)
            state.list("RateDetails").push_back(rate);
        SimObject detail;
        detail.list("StatewiseDetails").push_back(state);
        ledger.list("GSTDetails").push_back(detail);
        QCOMPARE(q(TdlExpression::fieldText(expression.toStdString(), ledger)), text);
    }

    void filtersByFormula_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("passes");
        // The comparison is strict: 7 > 6 passes and 7 > 7 does not.
        QTest::newRow("above the floor") << "$AlterID > 6" << true;
        QTest::newRow("at the floor") << "$AlterID > 7" << false;
        // RoundingLimit is 100 hundredths (1.00); $$Number turns it into a number above zero.
        QTest::newRow("amount as number") << "$$Number:$RoundingLimit > 0" << true;
        // A missing method becomes zero under $$Number, so "> 0" fails.
        QTest::newRow("missing method is zero") << "$$Number:$Nothing > 0" << false;
    }
    void filtersByFormula()
    {
        QFETCH(QString, formula);
        QFETCH(bool, passes);
        SimObject object;
        object.set("AlterID", SimValue::integer(7));
        object.set("RoundingLimit", SimValue::amount(100));
        QCOMPARE(TdlExpression::passes(formula.toStdString(), object), passes);
    }

    // Every request of the mirrors, answered with every master of its kind.
    void answersEveryMastersRequest_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("masterKind"); // -1: loaded companies
        QTest::addColumn<int>("skipped");    // masters of the kind the answer leaves out
        // The -1 sentinel makes the test compare the element count with the number of loaded
        // companies instead of one company's masters.
        const int company = -1;
        QTest::newRow("company details") << "company_info"
                                         << "inline_collection"
                                         << "COMPANY" << company << 0;
        QTest::newRow("company address") << "company_addr"
                                         << "inline_report"
                                         << "C" << company << 0;
        QTest::newRow("company registrations") << "company_gst"
                                               << "inline_collection"
                                               << "TAXUNIT" << int(MasterKind::TaxUnit) << 0;
        // Groups are answered by an add-on report, which only works while the add-on is loaded;
        // see addOnReportsOnlyWhileLoaded.
        QTest::newRow("groups") << "groups"
                                << "addon_report"
                                << "GROUP" << int(MasterKind::Group) << 0;
        QTest::newRow("ledgers") << "ledgers"
                                 << "inline_report"
                                 << "LEDGER" << int(MasterKind::Ledger) << 0;
        QTest::newRow("ledger balances") << "balances"
                                         << "inline_collection"
                                         << "LEDGER" << int(MasterKind::Ledger) << 0;
        // skipped of -1 marks this row: the answer must hold exactly one ledger, whatever the
        // ledger count.
        QTest::newRow("round-off ledgers") << "roundoff"
                                           << "inline_report"
                                           << "LED" << int(MasterKind::Ledger) << -1;
        QTest::newRow("stock groups") << "stockgroups"
                                      << "inline_collection"
                                      << "STOCKGROUP" << int(MasterKind::StockGroup) << 0;
        QTest::newRow("stock items") << "items"
                                     << "inline_collection"
                                     << "STOCKITEM" << int(MasterKind::StockItem) << 0;
        QTest::newRow("godowns") << "godowns"
                                 << "inline_collection"
                                 << "GODOWN" << int(MasterKind::Godown) << 0;
        QTest::newRow("units") << "units"
                               << "inline_collection"
                               << "UNIT" << int(MasterKind::Unit) << 0;
        QTest::newRow("voucher types") << "vchtypes"
                                       << "inline_report"
                                       << "VOUCHERTYPE" << int(MasterKind::VoucherType) << 0;
        // vchtypes and vchseries both answer with VOUCHERTYPE elements, one per voucher type
        // master.
        QTest::newRow("number series") << "vchseries"
                                       << "inline_collection"
                                       << "VOUCHERTYPE" << int(MasterKind::VoucherType) << 0;
        QTest::newRow("GST registrations") << "taxunits"
                                           << "inline_collection"
                                           << "TAXUNIT" << int(MasterKind::TaxUnit) << 0;
    }
    void answersEveryMastersRequest()
    {
        QFETCH(QString, request);
        QFETCH(QString, kind);
        QFETCH(QString, tag);
        QFETCH(int, masterKind);
        QFETCH(int, skipped);
        SimData data = books();
        // The request column shadows the namespace function, so the function is called as
        // ::request.
        const Answer answer = ask(data, ::request(qPrintable(request), firstOpen(data)));
        QCOMPARE(answer.kind, kind);
        // An unparsable body leaves the document childless; the body is printed as the failure
        // message.
        QVERIFY2(answer.document.first_child(), answer.body.c_str());
        // The pattern finds any LF whose preceding character is not CR, so every line break must
        // be CRLF.
        QVERIFY2(!q(answer.body).contains(QRegularExpression("[^\r]\n")), "a line ends without CR");
        const auto elements = answer.all(qPrintable(tag));
        if (masterKind < 0) {
            QCOMPARE(int(elements.size()), int(data.openCompanies().size()));
            return;
        }
        // The masters of the current company in book order, which the answer must follow.
        const auto& masters = data.books(*data.currentCompany()).masters(MasterKind(masterKind));
        if (skipped < 0) {
            QCOMPARE(int(elements.size()), 1); // only the one ledger that rounds
            return;
        }
        // Every row that reaches this check uses skipped 0, so the counts must be equal.
        QCOMPARE(int(elements.size()), int(masters.size()) - skipped);
        // Document order is the books' order, names included.
        for (std::size_t i = 0; i < elements.size(); ++i) {
            // Objects carry their name either as an attribute or as a NAME child, and either form
            // is accepted.
            const std::string name = elements[i].attribute("NAME") ? elements[i].attribute("NAME").value()
                                                                   : elements[i].child("NAME").text().get();
            QCOMPARE(q(name), q(masters[i].name()));
        }
    }

    void writesTheValuesTheReadersExpect()
    {
        SimData data = books();
        const std::string company = firstOpen(data);
        SimBooks& masters = data.books(*data.currentCompany());
        // alter returns an empty string on success and error text otherwise. The opening balance
        // is given in rupees as a JSON number, and the address as one array entry per line.
        QCOMPARE(q(MasterEditor::alter(masters, MasterKind::Ledger, "Cash",
                                       {{"OpeningBalance", -123456.5},
                                        {"Address", nlohmann::json::array({"12 Hill Road", "Pune"})}})),
                 QString());

        const Answer ledgers = ask(data, request("ledgers", company));
        const auto cash = ledgers.named("LEDGER", "NAME", "Cash");
        QCOMPARE(q(cash.child("PARENT").text().get()), QString("Cash-in-Hand"));
        // The ledgers report shows the opening balance in display form with Indian grouping.
        QCOMPARE(q(cash.child("OPENING_BALANCE").text().get()), QString("-1,23,456.50"));
        // With the opening balance made negative, the closing balance of Cash reads as a debit.
        QCOMPARE(q(cash.child("CLOSING_IS_DEBIT").text().get()), QString("Yes"));
        // The address lines come out joined by ", ".
        QCOMPARE(q(cash.child("ADDRESS").text().get()), QString("12 Hill Road, Pune"));
        // The AlterID keeps the leading blank of a native number.
        QVERIFY(QString(cash.child("ALTER_ID").text().get()).startsWith(' '));
        const auto sales = ledgers.named("LEDGER", "NAME", "Sales - GST 18%");
        QCOMPARE(q(sales.child("GST_DETAIL_RATE").text().get()), QString("18"));
        // Reserved values such as Applicable carry the \x04 sentinel in this report.
        QCOMPARE(q(sales.child("GST_APPLICABLE").text().get()), QString("\x04 Applicable"));
        QCOMPARE(q(ledgers.named("LEDGER", "NAME", "Output CGST").child("GST_RATE").text().get()),
                 QString("9"));
        QCOMPARE(q(ledgers.named("LEDGER", "NAME", "Profit & Loss A/c").child("PARENT").text().get()),
                 QString("\x04 Primary"));

        // The balances answer is read with a pattern, not a parser.
        const Answer balances = ask(data, request("balances", company));
        // The pattern expects Cash's closing balance to be -123456.50 in native form, without
        // grouping.
        QVERIFY(q(balances.body)
                    .contains(QRegularExpression(
                        "<LEDGER NAME=\"Cash\"[^>]*>.*?<CLOSINGBALANCE[^>]*>-123456.50</CLOSINGBALANCE>",
                        QRegularExpression::DotMatchesEverythingOption)));

        const Answer groups = ask(data, request("groups", company));
        QCOMPARE(q(groups.named("GROUP", "NAME", "Capital Account").child("PARENT").text().get()),
                 QString("\x04 Primary"));
        QCOMPARE(q(groups.named("GROUP", "NAME", "Sundry Debtors").child("PARENT").text().get()),
                 QString("Current Assets"));

        const Answer items = ask(data, request("items", company));
        // The first stock item must show its opening quantity natively, with a leading blank, a
        // figure and one of the listed units.
        const auto item = items.all("STOCKITEM").front();
        QVERIFY2(QString(item.child("OPENINGBALANCE").text().get())
                     .contains(QRegularExpression("^ \\d+(\\.\\d+)? (Nos|Kgs|Mtr|Ltr|Box)$")),
                 item.child("OPENINGBALANCE").text().get());
        // APPLICABLEFROM must be eight digits, the yyyymmdd form.
        QVERIFY(QString(item.child("GSTDETAILS.LIST").child("APPLICABLEFROM").text().get())
                    .contains(QRegularExpression("^\\d{8}$")));
        QCOMPARE(q(item.child("CATEGORY").text().get()), QString("\x04 Not Applicable"));

        const Answer series = ask(data, request("vchseries", company));
        const auto salesType = series.named("VOUCHERTYPE", "NAME", "Sales");
        // Sales has two number-series entries, and the first is named Default.
        QCOMPARE(int(std::distance(salesType.children("VOUCHERNUMBERSERIES.LIST").begin(),
                                   salesType.children("VOUCHERNUMBERSERIES.LIST").end())),
                 2);
        QCOMPARE(q(salesType.child("VOUCHERNUMBERSERIES.LIST").child("NAME").text().get()),
                 QString("Default"));

        const Answer units = ask(data, request("taxunits", company));
        // The VAT unit is told apart by its TAXTYPE attribute.
        QCOMPARE(q(units.named("TAXUNIT", "NAME", "VAT Registration").attribute("TAXTYPE").value()),
                 QString("VAT"));
        // The first TAXUNIT is a GST registration whose TAXREGISTRATION attribute repeats its
        // GSTREGNUMBER child.
        const auto gst = units.all("TAXUNIT").front();
        QCOMPARE(q(gst.attribute("TAXREGISTRATION").value()), q(gst.child("GSTREGNUMBER").text().get()));
        QCOMPARE(q(gst.child("GSTREGISTRATIONDETAILS.LIST").child("FROMDATE").text().get()),
                 QString("20170701"));
    }

    // Shapes of TallyPrime's object XML that the readers must get past: the
    // object counts ahead of the collection, an alternate unit's second
    // figure, and a reserved value with its sentinel.
    void writesTallyPrimeShapes()
    {
        SimData data = books();
        const std::string company = firstOpen(data);
        const SimBooks& masters = data.books(*data.currentCompany());
        // Reads one count under DESC/CMPINFO; a missing node yields an empty string, which fails
        // any numeric comparison below.
        const auto count = [](const Answer& answer, const char* tag) {
            return q(answer.document.select_node((std::string("//DESC/CMPINFO/") + tag).c_str())
                         .node()
                         .text()
                         .get());
        };

        const Answer companies = ask(data, request("company_info", company));
        // Each answer counts only its own kind: the company answer gives zero ledgers and the
        // items answer zero companies.
        QCOMPARE(count(companies, "COMPANY"), QString::number(data.openCompanies().size()));
        QCOMPARE(count(companies, "LEDGER"), QString("0"));
        const Answer items = ask(data, request("items", company));
        QCOMPARE(count(items, "STOCKITEM"), QString::number(masters.masters(MasterKind::StockItem).size()));
        QCOMPARE(count(items, "COMPANY"), QString("0"));

        int alternates = 0;
        // Only items with Box as the alternate unit and a non-empty opening balance are checked;
        // these show the "x Nos = y Box" form.
        for (const auto& item : items.all("STOCKITEM")) {
            if (q(item.child("ADDITIONALUNITS").text().get()) != "Box")
                continue;
            const QString opening = q(item.child("OPENINGBALANCE").text().get());
            if (opening.isEmpty())
                continue;
            ++alternates;
            QVERIFY2(
                QRegularExpression("^ \\d+(\\.\\d+)? Nos = \\d+(\\.\\d+)? Box$").match(opening).hasMatch(),
                qPrintable(opening));
        }
        // At least one item must take that path, or the loop would have checked nothing.
        QVERIFY(alternates > 0);

        const Answer series = ask(data, request("vchseries", company));
        // Journal's numbering sub-method is a reserved value and carries the sentinel.
        QCOMPARE(q(series.named("VOUCHERTYPE", "NAME", "Journal")
                       .child("VOUCHERNUMBERSERIES.LIST")
                       .child("NUMBERINGSUBMETHOD")
                       .text()
                       .get()),
                 QString("\x04 Auto Stat Number"));
    }

    // An incremental request gets exactly what changed since its floor.
    void honoursAlterIdFloors_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("masterKind");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("name");
        QTest::newRow("groups, SVFROMALTID") << "groups_inc" << int(MasterKind::Group) << "GROUP"
                                             << "Sundry Debtors";
        QTest::newRow("ledgers, formula with an entity")
            << "ledgers_inc" << int(MasterKind::Ledger) << "LEDGER"
            << "Round Off";
        QTest::newRow("stock items") << "items_inc" << int(MasterKind::StockItem) << "STOCKITEM"
                                     << "";
        QTest::newRow("stock groups") << "stockgroups_inc" << int(MasterKind::StockGroup) << "STOCKGROUP"
                                      << "Raw Materials";
    }
    void honoursAlterIdFloors()
    {
        QFETCH(QString, request);
        QFETCH(int, masterKind);
        QFETCH(QString, tag);
        QFETCH(QString, name);
        SimData data = books();
        const std::string company = firstOpen(data);
        SimBooks& masters = data.books(*data.currentCompany());
        const auto kind = MasterKind(masterKind);
        // An empty name picks the fourth master of the kind, so the books need at least four of
        // them.
        const std::string target = name.isEmpty() ? masters.masters(kind)[3].name() : name.toStdString();
        // With the floor at the latest AlterID, nothing is yet above it.
        const std::int64_t floor = masters.lastAlterId();

        // Before any edit, the incremental request must come back empty.
        QVERIFY(ask(data, ::request(qPrintable(request), company, floor)).all(qPrintable(tag)).empty());
        // Setting Parent to its current value changes nothing else, yet an accepted edit still
        // raises lastAlterId by one (see editsMastersAsAUserDoes), which lifts the master above
        // the floor.
        QCOMPARE(
            q(MasterEditor::alter(masters, kind, target, {{"Parent", masters.find(kind, target)->parent()}})),
            QString());
        // The same floor now returns exactly the edited master.
        const Answer answer = ask(data, ::request(qPrintable(request), company, floor));
        const auto elements = answer.all(qPrintable(tag));
        QCOMPARE(int(elements.size()), 1);
        const std::string found = elements[0].attribute("NAME") ? elements[0].attribute("NAME").value()
                                                                : elements[0].child("NAME").text().get();
        QCOMPARE(q(found), q(target));
        // Floor 0 is a full read.
        QCOMPARE(int(ask(data, ::request(qPrintable(request), company, 0)).all(qPrintable(tag)).size()),
                 int(masters.masters(kind).size()));
    }

    void addOnReportsOnlyWhileLoaded()
    {
        SimData data = books();
        // The probe goes out with an empty company name and is answered by the add-on with the
        // current company's groups.
        const Answer probe = ask(data, request("probe", ""));
        QCOMPARE(probe.kind, QString("addon_report"));
        QVERIFY(q(probe.body).contains("<ZK_GROUPS", Qt::CaseInsensitive));
        QVERIFY(!probe.all("GROUP").empty()); // the current company's

        // Once the add-on is unloaded, the groups report cannot be found. The answer is kind
        // "unknown" with a LINEERROR naming the report, its quotes escaped as &apos;.
        data.setAddonLoaded(false);
        const Answer unloaded = ask(data, request("groups", firstOpen(data)));
        QCOMPARE(unloaded.kind, QString("unknown"));
        QVERIFY(q(unloaded.body).contains("<LINEERROR>Could not find Report &apos;ZK_GroupReport&apos;!"));
        QVERIFY(!q(unloaded.body).contains("ZK_GROUPS", Qt::CaseInsensitive));
        // Inline definitions need no add-on.
        QCOMPARE(ask(data, request("ledgers", firstOpen(data))).kind, QString("inline_report"));
    }

    void answersOnlyForLoadedCompanies()
    {
        SimData data = books();
        SimCompany* closed = nullptr;
        // Keeps the last closed company found; books() leaves one company unloaded, so closed is
        // set.
        for (auto& company : data.companies()) {
            if (!company.isOpen)
                closed = &company;
        }
        QVERIFY(closed);
        // Naming an unloaded company gives a LINEERROR and no ledgers.
        const Answer refused = ask(data, request("ledgers", closed->name));
        QCOMPARE(refused.kind, QString("company_not_loaded"));
        QVERIFY(refused.all("LEDGER").empty());
        QVERIFY(q(refused.body).contains("<LINEERROR>"));

        // The other loaded company, named in another letter case, has books of its own.
        const std::string second = data.openCompanies()[1]->name;
        // An upper-case copy of the name; the cast to unsigned char keeps toupper defined for
        // bytes above 127.
        std::string upper = second;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        const Answer other = ask(data, request("ledgers", upper));
        QCOMPARE(other.kind, QString("inline_report"));
        // The GUIDs differ, which shows the answer came from the second company's books and not
        // from the current one.
        const std::string otherGuid = other.all("LEDGER").front().child("GUID").text().get();
        const std::string firstGuid =
            ask(data, request("ledgers", firstOpen(data))).all("LEDGER").front().child("GUID").text().get();
        QVERIFY(otherGuid != firstGuid);

        // With no company loaded, the probe still answers but lists no groups.
        data.setOpenCompanies({});
        QVERIFY(ask(data, request("probe", "")).all("GROUP").empty());
    }

    void sameSeedSameMasters()
    {
        // The same arguments must give byte-identical bodies for every request, and changing only
        // the third argument from 9 to 10 must change each one.
        SimData a = SimGenerator::generate(2, 0, 9, 200, 50);
        SimData b = SimGenerator::generate(2, 0, 9, 200, 50);
        SimData c = SimGenerator::generate(2, 0, 10, 200, 50);
        for (const char* name : {"ledgers", "items", "vchseries", "company_info"}) {
            const std::string body = ask(a, request(name, firstOpen(a))).body;
            QCOMPARE(q(body), q(ask(b, request(name, firstOpen(b))).body));
            QVERIFY(body != ask(c, request(name, firstOpen(c))).body);
        }
        // The sizes never change the companies themselves.
        QCOMPARE(q(SimGenerator::generate(4, 0, 9, 5000, 10).companies()[3].name),
                 q(SimGenerator::generate(4, 0, 9, 60, 40).companies()[3].name));
    }

    void makesAChartOfAccountsAsTallyPrimeDoes()
    {
        // With both size arguments at 5000, the single company holds 5000 ledgers and 5000 stock
        // items.
        SimData data = SimGenerator::generate(1, 0, 4, 5000, 5000);
        const SimBooks& masters = data.books(data.companies()[0]);
        QCOMPARE(int(masters.masters(MasterKind::Ledger).size()), 5000);
        QCOMPARE(int(masters.masters(MasterKind::StockItem).size()), 5000);

        int primaryGroups = 0;
        for (const auto& group : masters.masters(MasterKind::Group)) {
            // The bool adds as 0 or 1, counting built-in groups directly under Primary; there must
            // be 15.
            primaryGroups += group.builtIn && group.parent() == "Primary";
            // Each group's parent is Primary or another group in the books.
            QVERIFY(group.parent() == "Primary" || masters.find(MasterKind::Group, group.parent()));
        }
        QCOMPARE(primaryGroups, 15);
        std::int64_t openingTotal = 0;
        QSet<QString> guids;
        QSet<qint64> alterIds;
        const QRegularExpression gstin("^\\d{2}[A-Z]{5}\\d{4}[A-Z]1Z[0-9A-Z]$");
        for (const auto& ledger : masters.masters(MasterKind::Ledger)) {
            QVERIFY2(masters.find(MasterKind::Group, ledger.parent()) || ledger.parent() == "Primary",
                     ledger.name().c_str());
            // Opening balances are in hundredths and must sum to exactly zero across all ledgers.
            // Each ledger needs an OpeningBalance, since value() is dereferenced.
            openingTotal += ledger.data.value("OpeningBalance")->number;
            const QString partyGstin = q(ledger.data.text("PartyGSTIN"));
            // A PartyGSTIN is either empty or matches the pattern: two digits, five letters, four
            // digits, a letter, "1Z", then one digit or letter.
            QVERIFY2(partyGstin.isEmpty() || partyGstin.contains(gstin), qPrintable(partyGstin));
            guids.insert(q(ledger.data.text("GUID")));
            alterIds.insert(ledger.alterId());
            // GUIDs and AlterIDs are collected to check below that all 5000 are distinct, and no
            // AlterID may exceed the books' last one.
            QVERIFY(ledger.alterId() <= masters.lastAlterId());
        }
        QCOMPARE(openingTotal, std::int64_t(0));
        QCOMPARE(guids.size(), 5000);
        QCOMPARE(alterIds.size(), 5000);
        // The built-in ledgers must exist among the generated 5000.
        for (const char* name : {"Cash", "Profit & Loss A/c", "Round Off", "Output IGST"})
            QVERIFY2(masters.find(MasterKind::Ledger, name), name);
        QVERIFY(masters.find(MasterKind::Godown, "Main Location")->builtIn);
        QCOMPARE(q(masters.find(MasterKind::VoucherType, "Sales - Branch")->parent()), QString("Sales"));
    }

    void editsMastersAsAUserDoes_data()
    {
        // adding picks add over alter, fields is the JSON passed to the editor, and error is the
        // expected return, empty on success.
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("error");
        QTest::newRow("alter balance") << false << "Cash" << QByteArray(R"({"OpeningBalance": -500})") << "";
        QTest::newRow("rename") << false << "Rent" << QByteArray(R"({"Name": "Office Rent"})") << "";
        QTest::newRow("unknown ledger")
            << false << "Nobody" << QByteArray("{}") << "no Ledger named \"Nobody\"";
        QTest::newRow("amount as a word") << false << "Cash" << QByteArray(R"({"OpeningBalance": "lots"})")
                                          << "bad value for OpeningBalance";
        // AlterID cannot be set by an edit.
        QTest::newRow("AlterID is TallyPrime's")
            << false << "Cash" << QByteArray(R"({"AlterID": 1})") << "AlterID is TallyPrime's own";
        QTest::newRow("add") << true << "Zeta Traders" << QByteArray(R"({"Parent": "Sundry Creditors"})")
                             << "";
        QTest::newRow("add under no group")
            << true << "Zeta Traders" << QByteArray(R"({"Parent": "Nowhere"})")
            << "no Group named \"Nowhere\"";
        // Adding under a name that already exists is refused.
        QTest::newRow("add twice") << true << "Cash" << QByteArray("{}") << "a Ledger named \"Cash\" exists";
    }
    void editsMastersAsAUserDoes()
    {
        QFETCH(bool, adding);
        QFETCH(QString, name);
        QFETCH(QByteArray, fields);
        QFETCH(QString, error);
        SimData data = books();
        SimBooks& masters = data.books(*data.currentCompany());
        const std::int64_t before = masters.lastAlterId();
        const std::size_t count = masters.masters(MasterKind::Ledger).size();
        const auto json = nlohmann::json::parse(fields.toStdString());
        const std::string result =
            adding ? MasterEditor::add(masters, MasterKind::Ledger, name.toStdString(), json)
                   : MasterEditor::alter(masters, MasterKind::Ledger, name.toStdString(), json);
        QCOMPARE(q(result), error);
        // A refused edit leaves both the last AlterID and the ledger count untouched.
        if (!error.isEmpty()) {
            QCOMPARE(masters.lastAlterId(), before);
            QCOMPARE(masters.masters(MasterKind::Ledger).size(), count);
            return;
        }
        // An accepted edit raises lastAlterId by exactly one and stamps that value on the edited
        // ledger.
        QCOMPARE(masters.lastAlterId(), before + 1);
        // After a rename, the ledger is looked up under its new name.
        const std::string current =
            json.contains("Name") ? json["Name"].get<std::string>() : name.toStdString();
        QCOMPARE(masters.find(MasterKind::Ledger, current)->alterId(), before + 1);
        // A rename leaves no ledger under the old name.
        if (json.contains("Name"))
            QVERIFY(!masters.find(MasterKind::Ledger, name.toStdString()));
    }

    void dumpsWhatTheBridgeShouldRecord()
    {
        SimData data = books();
        SimBooks& masters = data.books(*data.currentCompany());
        // The values are copied before the edit so that the gap between closing and opening
        // balance is still known afterwards.
        const SimValue opening = *masters.find(MasterKind::Ledger, "Cash")->data.value("OpeningBalance");
        const SimValue closing = *masters.find(MasterKind::Ledger, "Cash")->data.value("ClosingBalance");
        QCOMPARE(q(MasterEditor::alter(masters, MasterKind::Ledger, "Cash", {{"OpeningBalance", -1234.5}})),
                 QString());
        // The date string decides which dated values count; the Electrical Goods check below
        // relies on this.
        const auto dump = MasterDump::dump(masters, std::nullopt, "20241231");

        // Cash is the first ledger in the dump.
        const auto& cash = dump["ledgers"][0];
        QCOMPARE(q(cash["name"].get<std::string>()), QString("Cash"));
        // The dump gives amounts in rupees as doubles, whereas SimValue holds hundredths.
        QCOMPARE(cash["opening_balance"].get<double>(), -1234.5);
        // The closing balance moved with the opening one.
        QCOMPARE(cash["closing_balance"].get<double>(),
                 -1234.5 + double(closing.number - opening.number) / 100.0);
        // Cash carries the newest AlterID, because its edit was the last one.
        QCOMPARE(cash["alter_id"].get<std::int64_t>(), masters.lastAlterId());
        // Primary appears in the dump as an empty parent, not as the reserved value.
        QCOMPARE(q(dump["account_groups"][1]["parent"].get<std::string>()), QString()); // Primary
        // Reserved values lose their sentinel in the dump and appear as plain text.
        QCOMPARE(q(dump["ledgers"][0]["gst_applicable"].get<std::string>()), QString("Not Applicable"));
        for (const auto& item : dump["stock_items"]) {
            const double quantity = item["opening_qty"].get<double>();
            // An item's opening quantity and value share a sign unless the quantity is zero.
            QVERIFY(quantity == 0 || (quantity > 0) == (item["opening_value"].get<double>() > 0));
            // The category, shown as a reserved Not Applicable in the items report, is empty in
            // the dump.
            QCOMPARE(q(item["category"].get<std::string>()), QString());
        }
        for (const auto& group : dump["stock_groups"]) {
            if (group["name"] == "Electrical Goods")
                QCOMPARE(group["gst_rate"].get<double>(), 12.0); // the 2025 rate is not yet in force
        }
        QCOMPARE(int(dump["gst_registrations"].size()), 2); // the VAT unit is not mirrored
        // find_if's result is dereferenced, so a Sales voucher type must exist.
        const auto& sales = *std::find_if(dump["voucher_types"].begin(), dump["voucher_types"].end(),
                                          [](const auto& type) { return type["name"] == "Sales"; });
        // Both series are counted, but only one prefix is dumped.
        QCOMPARE(sales["numbering_series"]["series_count"].get<int>(), 2);
        QCOMPARE(int(sales["numbering_series"]["prefixes"].size()), 1); // the undated entry is left out
        // The company address must have lines, and none of them may be empty.
        QVERIFY(!dump["company"]["address"].empty());
        for (const auto& line : dump["company"]["address"])
            QVERIFY(!line.get<std::string>().empty());
    }
};

// Runs the tests under a QCoreApplication. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestTallySimMasters)
#include "test_tally_sim_masters.moc"
