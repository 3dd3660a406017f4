#include "request_router.h"

#include "sim_data.h"
#include "sim_stats.h"
#include "sim_text.h"
#include "tally_answers.h"
#include "tally_request.h"

SimAnswer RequestRouter::answer(std::string_view body)
{
    SimAnswer result = _route(body);
    _stats.record(result.kind);
    return result;
}

SimAnswer RequestRouter::_route(std::string_view body)
{
    const auto request = TallyRequest::parse(body);
    if (!request)
        return {RequestKind::Malformed, TallyAnswers::unknownRequest()};

    if (request->isImport()) {
        _stats.recordImport(std::string(body));
        return {RequestKind::Import, TallyAnswers::importNothingDone()};
    }
    if (!request->isExport() || request->id().empty())
        return {RequestKind::Unknown, TallyAnswers::unknownRequest()};

    const bool collection = sameText(request->type(), "Collection");
    if (collection) {
        if (const auto type = request->inlineCollectionType(request->id())) {
            if (sameText(*type, "Company On Disk")) {
                auto path = request->staticVariable("SVPATH");
                if (path && path->empty())
                    path.reset();
                std::vector<const SimCompany*> companies;
                if (!path || _data.holdsPath(*path)) {
                    for (const auto& company : _data.companies())
                        companies.push_back(&company);
                }
                _stats.recordSvPath(std::move(path));
                return {RequestKind::CompaniesOnDisk, TallyAnswers::companiesOnDisk(companies)};
            }
        } else if (sameText(request->id(), "List of Companies")) {
            return {RequestKind::ListOfCompanies, TallyAnswers::listOfCompanies(_data.openCompanies())};
        }
    }
    return {RequestKind::Unknown, TallyAnswers::unknownObject(collection, request->id())};
}
