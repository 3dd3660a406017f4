#pragma once

#include "request_kind.h"

#include <string>

// One answer of the emulated TallyPrime, before any fault spoils it. Every
// answer TallyPrime gives to a request it read has status 200, errors included.
struct SimAnswer
{
    RequestKind kind = RequestKind::Unknown;
    std::string body;
};
