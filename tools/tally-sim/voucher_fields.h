#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The scalar values of a voucher as the add-on's voucher report writes
// them, in the order of the bridge's voucher record: the record key, the
// report's tag and how the bridge reads the text. The voucher keeps its
// values by the index in this table.
class VoucherFields
{
public:
    enum class Kind { Text, Number, Date, Flag };
    struct Field
    {
        std::string_view key;
        std::string_view tag;
        Kind kind;
    };

    // Indexes of the fields the generator fills.
    enum Index : std::size_t {
        Guid = 0,
        MasterId = 1,
        Type = 2,
        Number = 3,
        Date = 4,
        EffectiveDate = 5,
        Reference = 6,
        Narration = 7,
        Party = 8,
        AlterId = 9,
        IsCancelled = 10,
        IsOptional = 11,
        IsInvoice = 12,
        View = 15,
        EntryMode = 17,
        PartyGstin = 18,
        PartyGstinType = 19,
        PartyName = 20,
        PartyMailingName = 21,
        PartyPincode = 22,
        PlaceOfSupply = 23,
        State = 24,
        Country = 25,
        Address = 26,
        BuyerName = 28,
        VehicleNo = 40,
        DueDateOfPayment = 43,
        ReferenceDate = 57,
    };

    static const std::array<Field, 62>& all();
    // The index of a field by its record key or tag (any letter case).
    static std::optional<std::size_t> find(std::string_view keyOrTag);
};
