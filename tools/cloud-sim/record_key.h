#pragma once

#include <functional>
#include <string>
#include <string_view>

// Which record an upload replaces. Records carry TallyPrime's GUID under
// "tally_guid"; the few kinds without one are told apart by their natural key.
class RecordKey
{
public:
    // Reads one top-level text member of the record ("" when absent or not text).
    using MemberLookup = std::function<std::string(std::string_view key)>;

    // The key of a record of the given table, or "" when it has none.
    static std::string of(std::string_view table, const MemberLookup& member);
    // The member names the rules above may read.
    static bool isKeyMember(std::string_view key);
};
