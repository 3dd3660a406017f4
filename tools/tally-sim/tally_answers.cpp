#include "tally_answers.h"

#include <array>

#include "tally_xml_writer.h"

namespace {

void writeHeader(TallyXmlWriter& xml, int status)
{
    xml.open("HEADER");
    xml.element("VERSION", "1");
    xml.element("STATUS", std::to_string(status));
    xml.close();
}

// TallyPrime puts object counts into DESC ahead of every collection; a
// reader that looks for COMPANY anywhere finds a count here, not a company.
void writeCompanyInfo(TallyXmlWriter& xml, const TallyAnswers::ObjectCounts& counts)
{
    static constexpr std::array<std::string_view, 12> counted{
        "COMPANY",    "GROUP",     "LEDGER",      "COSTCATEGORY", "COSTCENTRE", "GODOWN",
        "STOCKGROUP", "STOCKITEM", "VOUCHERTYPE", "CURRENCY",     "UNIT",       "VOUCHER"};
    xml.open("DESC");
    xml.open("CMPINFO");
    for (auto tag : counted) {
        const auto count = counts.find(tag);
        xml.element(tag, std::to_string(count == counts.end() ? 0 : count->second));
    }
    xml.close();
    xml.close();
}

std::string collectionAnswer(const std::vector<const SimCompany*>& companies, bool onDisk)
{
    TallyXmlWriter xml;
    TallyAnswers::ObjectCounts counts;
    if (!onDisk)
        counts["COMPANY"] = companies.size();
    TallyAnswers::openCollection(xml, counts);
    // Element-form companies come first, so the answer's order is also the
    // order of a reader that collects elements before attributes.
    const std::size_t elementForms = (companies.size() + 1) / 2;
    for (std::size_t i = 0; i < companies.size(); ++i) {
        const SimCompany& company = *companies[i];
        if (onDisk) {
            xml.open("COMPANYONDISK");
            xml.element("NAME", company.name, {{"TYPE", "String"}});
            xml.element("CMPNUMSTR", company.number, {{"TYPE", "String"}});
            xml.element("STARTINGFROM", company.startingFrom, {{"TYPE", "Date"}});
            xml.element("ENDINGAT", company.endingAt, {{"TYPE", "Date"}});
        } else if (i < elementForms) {
            // The object's own form: the name as attribute and as NAME.LIST.
            xml.open("COMPANY", {{"NAME", company.name}, {"RESERVEDNAME", ""}});
            xml.open("NAME.LIST", {{"TYPE", "String"}});
            xml.element("NAME", company.name);
            xml.close();
            xml.element("STARTINGFROM", company.startingFrom, {{"TYPE", "Date"}});
        } else {
            xml.open("COMPANY", {{"NAME", company.name}, {"RESERVEDNAME", ""}});
            xml.element("STARTINGFROM", company.startingFrom, {{"TYPE", "Date"}});
        }
        xml.close();
    }
    TallyAnswers::closeCollection(xml);
    return xml.take();
}

} // namespace

void TallyAnswers::openCollection(TallyXmlWriter& xml, const ObjectCounts& counts)
{
    xml.open("ENVELOPE");
    writeHeader(xml, 1);
    xml.open("BODY");
    writeCompanyInfo(xml, counts);
    xml.open("DATA");
    xml.open("COLLECTION", {{"ISMSTDEPTYPE", "Yes"}, {"MSTDEPTYPE", "2"}});
}

void TallyAnswers::closeCollection(TallyXmlWriter& xml)
{
    xml.close();
    xml.close();
    xml.close();
    xml.close();
}

std::string TallyAnswers::serverRunning()
{
    return "<RESPONSE>TallyPrime Server is Running</RESPONSE>";
}

std::string TallyAnswers::listOfCompanies(const std::vector<const SimCompany*>& openCompanies)
{
    return collectionAnswer(openCompanies, false);
}

std::string TallyAnswers::companiesOnDisk(const std::vector<const SimCompany*>& companies)
{
    return collectionAnswer(companies, true);
}

std::string TallyAnswers::importResponse(const ImportResult& result)
{
    TallyXmlWriter xml;
    xml.open("RESPONSE");
    for (const auto& error : result.lineErrors)
        xml.element("LINEERROR", error);
    const std::array<std::pair<std::string_view, std::int64_t>, 10> counters{{
        {"CREATED", result.created},
        {"ALTERED", result.altered},
        {"DELETED", result.deleted},
        {"LASTVCHID", result.lastVoucherId},
        {"LASTMID", result.lastMasterId},
        {"COMBINED", result.combined},
        {"IGNORED", result.ignored},
        {"ERRORS", result.errors},
        {"CANCELLED", result.cancelled},
        {"EXCEPTIONS", result.exceptions},
    }};
    for (const auto& [tag, count] : counters)
        xml.element(tag, std::to_string(count));
    xml.close();
    return xml.take();
}

std::string TallyAnswers::unknownObject(bool collection, std::string_view id)
{
    TallyXmlWriter xml;
    xml.open("ENVELOPE");
    writeHeader(xml, 0);
    xml.open("BODY");
    xml.open("DATA");
    xml.element("LINEERROR", std::string("Could not find ") + (collection ? "Collection" : "Report") + " '" +
                                 std::string(id) + "'!");
    xml.close();
    xml.close();
    xml.close();
    return xml.take();
}

std::string TallyAnswers::companyNotLoaded(std::string_view name)
{
    TallyXmlWriter xml;
    xml.open("ENVELOPE");
    writeHeader(xml, 0);
    xml.open("BODY");
    xml.open("DATA");
    xml.element("LINEERROR", companyNotLoadedError(name));
    xml.close();
    xml.close();
    xml.close();
    return xml.take();
}

std::string TallyAnswers::companyNotLoadedError(std::string_view name)
{
    return "Could not set 'SVCurrentCompany' to '" + std::string(name) + "'";
}

std::string TallyAnswers::unknownRequest()
{
    TallyXmlWriter xml;
    xml.element("RESPONSE", "Unknown Request, cannot be processed");
    return xml.take();
}
