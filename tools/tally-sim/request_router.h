#pragma once

#include "sim_answer.h"

#include <string_view>

class SimData;
class SimStats;

// Reads one posted request and answers it from the books, as TallyPrime
// would: by the HEADER's TALLYREQUEST, TYPE and ID, and for an inline
// collection by the object type it collects. Counts what it answered.
class RequestRouter
{
public:
    RequestRouter(SimData& data, SimStats& stats) : _data(data), _stats(stats) {}

    // The caller holds whatever lock guards the books.
    SimAnswer answer(std::string_view body);

private:
    SimAnswer _route(std::string_view body);

    SimData& _data;
    SimStats& _stats;
};
