#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QtGlobal>

#include <pugixml.hpp>

#include "core/tally/readers/voucher_answer_scanner.h"

class JsonWriter;

// Turns the VOUCHER elements of a ZK_VoucherReport answer into voucher
// records (compact JSON, 67 keys in their fixed order).
//
// The add-on writes a voucher's lines either as "^"-separated parallel lists
// (LED_*, STK_*, BILL_*, EWAY_*) or as nested LED and INV elements. Values of
// parallel lists are paired by their position in the list, never after
// dropping empty elements, so that one missing value cannot slide the
// following values onto the wrong line.
class VoucherReader
{
public:
    struct LedgerBill
    {
        std::string name;
        double amount = 0.0;
        std::string billType;
        std::string dueDate; // as received
    };

    struct LedgerEntry
    {
        std::string ledgerName;
        double amount = 0.0;
        std::optional<bool> isDeemedPositive; // empty: unknown (nested form only)
        bool isPartyLedger = false;
        std::vector<LedgerBill> billAllocations; // nested form only
    };

    struct InventoryEntry
    {
        std::string stockItemName;
        std::string rate;
        std::string unit;
        double amount = 0.0;
        std::string actualQty;
        std::string billedQty;
        std::string discount;
        std::optional<bool> isDeemedPositive;
        std::string description;
        std::string godown;
        std::optional<std::string> hsn; // flat form only
        std::optional<double> gstRate;  // flat form only
    };

    // The twelve STK_* texts of one voucher.
    struct InventoryLists
    {
        std::string_view items;
        std::string_view rates;
        std::string_view amounts;
        std::string_view actualQty;
        std::string_view billedQty;
        std::string_view discount;
        std::string_view unit;
        std::string_view deemedPositive;
        std::string_view description;
        std::string_view hsn;
        std::string_view gstRate;
        std::string_view godown;
    };

    struct BillAllocation
    {
        std::string billName;
        double amount = 0.0;
        std::string billCreditPeriod; // YYYYMMDD when it was a TallyPrime date
        std::string billType;
        std::string billDate;
    };

    struct EwayBill
    {
        std::string billNumber;
        std::string billDate;
        std::string validUpto;
        std::string documentType;
    };

    struct Voucher
    {
        std::string record; // compact JSON object
        qint64 alterId = 0;
    };

    // What a run of vouchers of one answer gave.
    struct Batch
    {
        std::vector<std::string> records; // accepted vouchers, in answer order
        qint64 accepted = 0;
        qint64 highestAlterId = 0; // starts at the since-AlterID
        std::string error;         // a voucher the parser rejected
    };

    // PARTY when given, else the first ledger line flagged as the party's.
    static std::string partyLedgerName(std::string_view party, const std::vector<LedgerEntry>& entries);
    // Receipts, payments, contras and journals count their deemed-positive
    // lines, every other type its party lines; absolute amounts.
    static double totalAmount(std::string_view voucherType, const std::vector<LedgerEntry>& entries);

    // Parses each voucher of ranges (as found by VoucherAnswerScanner in
    // document) and keeps those above sinceAlterId (all when it is below 1).
    // With joined, the records are appended to it, separated by commas,
    // instead of being returned one by one. offset is where document starts
    // in the answer, for the error text.
    static Batch readVouchers(std::string_view document, std::span<const VoucherAnswerScanner::Range> ranges,
                              qint64 sinceAlterId, std::string* joined = nullptr, std::size_t offset = 0);

private:
    // The record of one VOUCHER element; nothing when it has no GUID.
    static std::optional<Voucher> _parseVoucherElement(pugi::xml_node voucher);
    static std::optional<Voucher> _parseVoucherElement(pugi::xml_node voucher, JsonWriter& writer);

    // Flat form, from the texts of LED_AMTS, LED_IS_PARTY, LED_NAMES, LED_POS.
    static std::vector<LedgerEntry> _parseLedgerEntries(std::string_view amounts, std::string_view isParty,
                                                        std::string_view names,
                                                        std::string_view deemedPositive);
    static std::vector<InventoryEntry> parseInventoryEntries(const InventoryLists& lists);
    // From the texts of BILL_AMTS, BILL_DATES, BILL_DUE_DATES, BILL_NAMES, BILL_TYPES.
    static std::vector<BillAllocation> _parseBillAllocations(std::string_view amounts, std::string_view dates,
                                                             std::string_view dueDates,
                                                             std::string_view names, std::string_view types);
    // From the texts of EWAY_BILLS, EWAY_DATES, EWAY_VALID, EWAY_DOCTYPE.
    static std::vector<EwayBill> _parseEwayBills(std::string_view numbers, std::string_view dates,
                                                 std::string_view validUpto, std::string_view documentTypes);

    // Nested form: LED and INV elements at any depth below the voucher.
    static std::vector<LedgerEntry> _parseNestedLedger(pugi::xml_node voucher);
    static std::vector<InventoryEntry> _parseNestedInventory(pugi::xml_node voucher);

    friend class VoucherReaderTestAccess;
};
