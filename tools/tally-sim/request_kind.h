#pragma once

#include <array>
#include <string_view>

// The kinds of request the emulator tells apart, for its counters.
enum class RequestKind {
    ServerCheck,
    ListOfCompanies,
    CompaniesOnDisk,
    Import,
    Unknown,
    Malformed,
};

inline constexpr std::array<RequestKind, 6> allRequestKinds{
    RequestKind::ServerCheck, RequestKind::ListOfCompanies, RequestKind::CompaniesOnDisk,
    RequestKind::Import,      RequestKind::Unknown,         RequestKind::Malformed};

constexpr std::string_view requestKindName(RequestKind kind)
{
    switch (kind) {
    case RequestKind::ServerCheck:
        return "server_check";
    case RequestKind::ListOfCompanies:
        return "list_of_companies";
    case RequestKind::CompaniesOnDisk:
        return "companies_on_disk";
    case RequestKind::Import:
        return "import";
    case RequestKind::Unknown:
        return "unknown";
    case RequestKind::Malformed:
        return "malformed";
    }
    return "unknown";
}
