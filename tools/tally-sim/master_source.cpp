#include "master_source.h"

#include "open_bills.h"
#include "sim_text.h"
#include "tdl_expression.h"

std::vector<const SimMaster*> MasterSource::masters(MasterKind kind) const
{
    if (kind == MasterKind::Company)
        return loadedCompanies ? loadedCompanies() : std::vector<const SimMaster*>{};
    std::vector<const SimMaster*> list;
    if (!books)
        return list;
    const auto* periodMasters = period ? period->masters(kind) : nullptr;
    const auto& all = periodMasters ? *periodMasters : books->masters(kind);
    list.reserve(all.size());
    for (const auto& master : all)
        list.push_back(&master);
    return list;
}

std::vector<const SimMaster*> MasterSource::collect(const TdlDefinitions::Definition& collection,
                                                    const TdlDefinitions& tdl) const
{
    const std::string type = collection.first("TYPE");
    const auto kind = masterKindFromType(type);
    std::vector<const SimMaster*> objects;
    if (kind) {
        objects = masters(*kind);
    } else if (sameText(type, "Bills") && books) {
        if (!bills)
            bills = std::make_shared<std::deque<SimMaster>>(OpenBills::compute(*books));
        for (const auto& bill : *bills)
            objects.push_back(&bill);
    } else {
        return {};
    }
    for (const auto& filter : collection.listed("FILTER")) {
        // A filter naming no formula of the request keeps nothing, as
        // TallyPrime's undefined formula evaluates to empty.
        const auto formula = tdl.formula(filter);
        std::erase_if(objects, [&](const SimMaster* master) {
            return !formula || !TdlExpression::passes(*formula, master->data);
        });
    }
    return objects;
}
