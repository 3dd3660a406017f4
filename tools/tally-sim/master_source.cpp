#include "master_source.h"

#include "tdl_expression.h"

std::vector<const SimMaster*> MasterSource::masters(MasterKind kind) const
{
    if (kind == MasterKind::Company)
        return loadedCompanies ? loadedCompanies() : std::vector<const SimMaster*>{};
    std::vector<const SimMaster*> list;
    if (!books)
        return list;
    const auto& all = books->masters(kind);
    list.reserve(all.size());
    for (const auto& master : all)
        list.push_back(&master);
    return list;
}

std::vector<const SimMaster*> MasterSource::collect(const TdlDefinitions::Definition& collection,
                                                    const TdlDefinitions& tdl) const
{
    const auto kind = masterKindFromType(collection.first("TYPE"));
    if (!kind)
        return {};
    std::vector<const SimMaster*> objects = masters(*kind);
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
