#pragma once

#include "sim_books.h"
#include "tdl_definitions.h"

#include <functional>
#include <vector>

// Where a request's collections take their objects from: the masters of the
// company the request names (SVCURRENTCOMPANY, else the current one) and,
// for collections of type Company, every loaded company.
struct MasterSource
{
    const SimBooks* books = nullptr; // null when no company is loaded
    std::function<std::vector<const SimMaster*>()> loadedCompanies;

    std::vector<const SimMaster*> masters(MasterKind kind) const;
    // The objects of an inline collection definition that pass its FILTERs;
    // an unknown TYPE collects nothing.
    std::vector<const SimMaster*> collect(const TdlDefinitions::Definition& collection,
                                          const TdlDefinitions& tdl) const;
};
