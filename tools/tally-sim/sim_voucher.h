#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One voucher of a company. Amounts are in paise with debit negative and
// quantities in thousandths of their unit, as for the masters. Its scalar
// values (GUID, TYPE, DATE, PARTY_GSTIN...) are kept by the index of their
// VoucherFields entry and only when not empty: most of the add-on's 60-odd
// fields are blank on most vouchers, and a company can hold 150,000 of them.
struct SimVoucher
{
    struct Bill
    {
        std::string name;
        std::int64_t amount = 0;
        std::string type;    // "New Ref", "Agst Ref", "On Account"
        std::string dueDate; // YYYYMMDD; empty for none
        std::string date;    // YYYYMMDD
    };

    struct LedgerEntry
    {
        std::string ledger;
        std::int64_t amount = 0;
        bool deemedPositive = false;
        bool party = false;
        std::vector<Bill> bills;
    };

    struct InventoryEntry
    {
        std::string item;
        std::string unit;
        std::int64_t quantity = 0; // thousandths, always positive
        std::int64_t rate = 0;     // paise per unit
        std::int64_t amount = 0;
        bool deemedPositive = false; // goods coming in
        std::string godown;
        std::string hsn;
        int gstRate = 0;
    };

    struct EwayBill
    {
        std::string number;
        std::string date;      // YYYYMMDD
        std::string validUpto; // YYYYMMDD
        std::string documentType;
    };

    std::int64_t masterId = 0;
    std::int64_t alterId = 0;
    std::string date; // YYYYMMDD, also kept as a field; here for the range search
    // Written as nested LED/INV elements rather than "^" lists.
    bool nested = false;
    std::vector<std::pair<std::uint8_t, std::string>> fields;
    std::vector<LedgerEntry> ledgerEntries;
    std::vector<InventoryEntry> inventoryEntries;
    std::vector<EwayBill> ewayBills;
    // The voucher's VOUCHER element as the add-on report writes it, kept
    // until the voucher is altered (every alteration gives a new AlterID):
    // a benchmark asks for the same years again and again, and writing the
    // text each time made the emulator slower than the bridge it serves.
    mutable std::string rendered;
    mutable std::int64_t renderedAlterId = -1;

    std::string_view field(std::size_t index) const
    {
        for (const auto& [at, text] : fields) {
            if (at == index)
                return text;
        }
        return {};
    }
    void setField(std::size_t index, std::string text)
    {
        renderedAlterId = -1;
        for (auto& [at, value] : fields) {
            if (at == index) {
                value = std::move(text);
                return;
            }
        }
        if (!text.empty())
            fields.emplace_back(std::uint8_t(index), std::move(text));
    }
    // The party ledger's bills: the voucher's own bill allocations.
    std::vector<Bill> bills() const
    {
        std::vector<Bill> all;
        for (const auto& entry : ledgerEntries) {
            if (entry.party)
                all.insert(all.end(), entry.bills.begin(), entry.bills.end());
        }
        return all;
    }
};
