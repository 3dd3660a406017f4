#pragma once

#include <array>
#include <optional>
#include <string_view>

// The kinds of master the emulator keeps, by the TDL object type a
// collection names and the tag TallyPrime writes each object under.
enum class MasterKind { Company, Group, Ledger, StockGroup, StockItem, Godown, Unit, VoucherType, TaxUnit };

inline constexpr std::array<MasterKind, 9> allMasterKinds{
    MasterKind::Company,    MasterKind::Group,       MasterKind::Ledger,
    MasterKind::StockGroup, MasterKind::StockItem,   MasterKind::Godown,
    MasterKind::Unit,       MasterKind::VoucherType, MasterKind::TaxUnit};

// The TDL type name ("StockItem"), which is also the admin interface's kind.
constexpr std::string_view masterTypeName(MasterKind kind)
{
    switch (kind) {
    case MasterKind::Company:
        return "Company";
    case MasterKind::Group:
        return "Group";
    case MasterKind::Ledger:
        return "Ledger";
    case MasterKind::StockGroup:
        return "StockGroup";
    case MasterKind::StockItem:
        return "StockItem";
    case MasterKind::Godown:
        return "Godown";
    case MasterKind::Unit:
        return "Unit";
    case MasterKind::VoucherType:
        return "VoucherType";
    case MasterKind::TaxUnit:
        return "TaxUnit";
    }
    return "";
}

// The element TallyPrime writes an object of this kind under.
constexpr std::string_view masterTag(MasterKind kind)
{
    switch (kind) {
    case MasterKind::Company:
        return "COMPANY";
    case MasterKind::Group:
        return "GROUP";
    case MasterKind::Ledger:
        return "LEDGER";
    case MasterKind::StockGroup:
        return "STOCKGROUP";
    case MasterKind::StockItem:
        return "STOCKITEM";
    case MasterKind::Godown:
        return "GODOWN";
    case MasterKind::Unit:
        return "UNIT";
    case MasterKind::VoucherType:
        return "VOUCHERTYPE";
    case MasterKind::TaxUnit:
        return "TAXUNIT";
    }
    return "";
}

// The kind a TDL type names, without regard to letter case or blanks
// ("Stock Item" and "stockitem" both name StockItem).
std::optional<MasterKind> masterKindFromType(std::string_view type);
