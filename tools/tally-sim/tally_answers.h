#pragma once

#include "import_result.h"
#include "sim_company.h"

class TallyXmlWriter;

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The texts TallyPrime answers with, written as TallyPrime writes them.
class TallyAnswers
{
public:
    // Body of the answer to a plain GET of the server's root.
    static std::string serverRunning();
    // The built-in collection "List of Companies": the loaded companies.
    // The first half carry their name as a NAME element, the others only as
    // the NAME attribute of the COMPANY element; TallyPrime's answers hold
    // both forms.
    static std::string listOfCompanies(const std::vector<const SimCompany*>& openCompanies);
    // An inline collection of type "Company On Disk".
    static std::string companiesOnDisk(const std::vector<const SimCompany*>& companies);
    // The answer to an import: its LINEERROR texts, then every counter,
    // those of nothing done as 0.
    static std::string importResponse(const ImportResult& result);
    // An export naming a report or collection TallyPrime does not know.
    static std::string unknownObject(bool collection, std::string_view id);
    // Anything that is not a request envelope at all.
    static std::string unknownRequest();
    // A request naming, in SVCURRENTCOMPANY, a company that is not loaded.
    static std::string companyNotLoaded(std::string_view name);
    // Its LINEERROR text, which an import meets too.
    static std::string companyNotLoadedError(std::string_view name);

    // How many objects of each kind (COMPANY, LEDGER, ...) an answer holds.
    using ObjectCounts = std::map<std::string, std::size_t, std::less<>>;

    // The envelope of every collection export, up to and from the objects:
    // ENVELOPE, HEADER, BODY/DESC/CMPINFO with the counts, DATA/COLLECTION.
    static void openCollection(TallyXmlWriter& xml, const ObjectCounts& counts = {});
    static void closeCollection(TallyXmlWriter& xml);
};
