#include "sim_fault.h"

#include <array>
#include <utility>

#include "sim_text.h"

namespace {

constexpr std::array<std::pair<std::string_view, SimFault::Kind>, 8> kindNames{{
    {"refuse", SimFault::Kind::Refuse},
    {"delay", SimFault::Kind::Delay},
    {"reset", SimFault::Kind::Reset},
    {"http500", SimFault::Kind::Http500},
    {"latin1", SimFault::Kind::Latin1},
    {"utf16", SimFault::Kind::Utf16},
    {"truncate", SimFault::Kind::Truncate},
    {"slow", SimFault::Kind::Slow},
}};

} // namespace

std::optional<SimFault::Kind> SimFault::kindFromName(std::string_view name)
{
    if (name == "500")
        return Kind::Http500;
    for (const auto& [text, kind] : kindNames) {
        if (sameText(text, name))
            return kind;
    }
    return std::nullopt;
}

std::string_view SimFault::kindName(Kind kind)
{
    for (const auto& [text, value] : kindNames) {
        if (value == kind)
            return text;
    }
    return "unknown";
}
