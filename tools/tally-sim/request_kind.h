#pragma once

#include <array>
#include <string_view>

// The kinds of request the emulator tells apart, for its counters.
enum class RequestKind {
    ServerCheck,
    ListOfCompanies,
    CompaniesOnDisk,
    InlineCollection,
    InlineReport,
    AddonReport,
    BuiltInReport,
    CompanyNotLoaded,
    Import,
    Unknown,
    Malformed,
};

inline constexpr std::array<RequestKind, 11> allRequestKinds{
    RequestKind::ServerCheck,      RequestKind::ListOfCompanies,  RequestKind::CompaniesOnDisk,
    RequestKind::InlineCollection, RequestKind::InlineReport,     RequestKind::AddonReport,
    RequestKind::BuiltInReport,    RequestKind::CompanyNotLoaded, RequestKind::Import,
    RequestKind::Unknown,          RequestKind::Malformed};

constexpr std::string_view requestKindName(RequestKind kind)
{
    switch (kind) {
    case RequestKind::ServerCheck:
        return "server_check";
    case RequestKind::ListOfCompanies:
        return "list_of_companies";
    case RequestKind::CompaniesOnDisk:
        return "companies_on_disk";
    case RequestKind::InlineCollection:
        return "inline_collection";
    case RequestKind::InlineReport:
        return "inline_report";
    case RequestKind::AddonReport:
        return "addon_report";
    case RequestKind::BuiltInReport:
        return "built_in_report";
    case RequestKind::CompanyNotLoaded:
        return "company_not_loaded";
    case RequestKind::Import:
        return "import";
    case RequestKind::Unknown:
        return "unknown";
    case RequestKind::Malformed:
        return "malformed";
    }
    return "unknown";
}
