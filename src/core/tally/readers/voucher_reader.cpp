/*
 * Turns each VOUCHER element of an answer into one JSON record, working from the element ranges
 * VoucherAnswerScanner found. readVouchers copies each range, parses it on its own with pugixml
 * into one reused document, and passes the root to _parseVoucherElement. That function files the
 * voucher's direct children into fixed slots through VoucherChildren, then writes the record
 * through a reused JsonWriter in a fixed key order. Ledger and inventory lines come from nested
 * LED and INV elements when the voucher has any, and otherwise from parallel "^"-separated lists
 * whose pieces are matched by position. Vouchers without a GUID, or not newer than sinceAlterId,
 * are left out.
 */
#include "core/tally/readers/voucher_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/values/decimal_text.h"
#include "core/values/json_writer.h"
#include "core/values/tally_values.h"
#include "core/values/xml_element_reader.h"

namespace {

// The spelling order used by every XmlElementReader in the nested LED, INV and BILL reads below.
constexpr TagForms threeForms = TagForms::ExactThenLowerThenUpper;

// The pieces of a "^"-separated list, uncleaned, empty ones kept: "" is one
// empty piece.
std::vector<std::string_view> pieces(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t from = 0;
    // Each "^" closes one piece. So "a^^b" gives "a", "", "b", and "a^" gives "a" and a trailing
    // empty piece. The positions always line up with the other lists split the same way.
    for (;;) {
        const std::size_t to = text.find('^', from);
        if (to == std::string_view::npos) {
            result.push_back(text.substr(from));
            return result;
        }
        result.push_back(text.substr(from, to - from));
        from = to + 1;
    }
}

// An index past the end reads as an empty string. A short list, or one that sameCount discarded,
// therefore gives empty values instead of failing.
std::string cleanAt(const std::vector<std::string_view>& list, std::size_t index)
{
    return index < list.size() ? TallyValues::_clean(list[index]) : std::string();
}

// A companion list counts only when it has one element per name.
std::vector<std::string_view> sameCount(std::string_view text, std::size_t count)
{
    // With names "A^B" (count 2) and amounts "10" (one piece), the amount list is dropped whole,
    // and every entry's amount reads as 0.0. An empty text is one empty piece, so it survives only
    // when count is 1.
    std::vector<std::string_view> list = pieces(text);
    if (list.size() != count)
        list.clear();
    return list;
}

// Empty means the flag was not given, so it stays unset instead of becoming false. Any other text
// is judged by TallyValues::isYesLower.
std::optional<bool> yesOrNull(std::string_view cleaned)
{
    if (cleaned.empty())
        return std::nullopt;
    return TallyValues::isYesLower(cleaned);
}

// Only one leading "~" is removed, and the trim runs after it. So "~ 18" gives "18" and "~" alone
// gives an empty view.
std::string_view withoutTilde(std::string_view cleaned)
{
    if (!cleaned.empty() && cleaned.front() == '~')
        cleaned.remove_prefix(1);
    return TallyValues::trim(cleaned);
}

// "1,200.00/Nos" is rate "1,200.00" and unit "Nos".
void splitRate(std::string_view cleaned, std::string& rate, std::string& unit)
{
    // With no slash, the whole text is the rate and the unit is emptied. "5/" gives rate "5" and
    // an empty unit. Only the first slash splits.
    const std::size_t slash = cleaned.find('/');
    if (slash == std::string_view::npos) {
        rate.assign(cleaned);
        unit.clear();
        return;
    }
    rate.assign(TallyValues::trim(cleaned.substr(0, slash)));
    unit.assign(TallyValues::trim(cleaned.substr(slash + 1)));
}

// An element worth entering: one holding only text has nothing below.
bool hasElementsBelow(pugi::xml_node element)
{
    // True when the first child is an element, or when there is more than one child of any kind.
    // An element with no children, or with a single text or CDATA child, is not entered. Because
    // the parse keeps no whitespace-only text, a container's first child is normally its first
    // element.
    return element.first_child().type() == pugi::node_element || element.first_child().next_sibling();
}

// The element after `node` in document order below root, not entering
// `node` itself; empty at the end. Walks without recursion, so an answer
// nested a million deep cannot exhaust the stack.
pugi::xml_node nextOutside(pugi::xml_node root, pugi::xml_node node)
{
    // Climbs from node until an ancestor below root has a following sibling. If node is the last
    // child of the last child of root, the climb reaches root and the walk ends with an empty
    // node.
    while (node != root && !node.next_sibling())
        node = node.parent();
    return node == root ? pugi::xml_node() : node.next_sibling();
}

// Runs over every element of every voucher: the first letter is compared
// before the whole name, and elements holding only text are not entered.
template <typename Visit> void forEachDescendant(pugi::xml_node root, std::string_view name, Visit visit)
{
    // A pre-order walk. A matching element is still entered after visit returns, so same-named
    // elements nested inside it are visited too. name must not be empty, because its first
    // character is read.
    pugi::xml_node child = root.first_child();
    while (child) {
        if (child.type() == pugi::node_element) {
            const char* childName = child.name();
            if (childName[0] == name[0] && std::string_view(childName) == name)
                visit(child);
            if (hasElementsBelow(child)) {
                child = child.first_child();
                continue;
            }
        }
        child = nextOutside(root, child);
    }
}

// Whether the voucher holds LED or INV elements at all, in one walk: most
// vouchers come in the flat form and need neither nested reading.
void findLineElements(pugi::xml_node root, bool& led, bool& inv)
{
    // Stops early once both flags are set. The flags are only ever turned on, so the caller must
    // start them as false. Only the exact upper-case names LED and INV count, the same names the
    // nested readers search for.
    pugi::xml_node child = root.first_child();
    while (child && !(led && inv)) {
        if (child.type() == pugi::node_element) {
            // Compared in place: measuring every name first costs more than
            // the test.
            const char* name = child.name();
            // The checks run left to right and stop at the first NUL, so nothing past a shorter
            // name's terminator is read. "LEDX" fails the fourth test and does not count.
            const bool three = name[0] != '\0' && name[1] != '\0' && name[2] != '\0' && name[3] == '\0';
            led = led || (three && name[0] == 'L' && name[1] == 'E' && name[2] == 'D');
            inv = inv || (three && name[0] == 'I' && name[1] == 'N' && name[2] == 'V');
            if (hasElementsBelow(child)) {
                child = child.first_child();
                continue;
            }
        }
        child = nextOutside(root, child);
    }
}

// Only ASCII A–Z are folded, and lower must already be lower case. So "Receipt" matches "receipt",
// while letters outside ASCII must match byte for byte.
bool asciiEqualsLower(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// Every direct child of VOUCHER that the record reads.
constexpr std::string_view voucherTags[] = {"GUID",
                                            "MASTER_ID",
                                            "ALTER_ID",
                                            "TYPE",
                                            "NO",
                                            "DATE",
                                            "EFF_DATE",
                                            "REF",
                                            "REF_DATE",
                                            "NARRATION",
                                            "PARTY",
                                            "IS_CANCELLED",
                                            "IS_OPTIONAL",
                                            "IS_INVOICE",
                                            "IS_POSTDATED",
                                            "IRN_CANCELLED",
                                            "VIEW",
                                            "NATURE",
                                            "ENTRY_MODE",
                                            "PARTY_GSTIN",
                                            "PARTY_GSTIN_TYPE",
                                            "PARTY_NAME",
                                            "PARTY_MAIL_NAME",
                                            "PARTY_PINCODE",
                                            "PLACE_OF_SUPPLY",
                                            "STATE",
                                            "COUNTRY",
                                            "ADDRESS",
                                            "CONSIGNEE_ADDRESS",
                                            "BUYER_NAME",
                                            "CONSIGNEE_NAME",
                                            "CONSIGNEE_STATE",
                                            "CONSIGNEE_COUNTRY",
                                            "CONSIGNEE_PIN",
                                            "CONSIGNEE_GSTIN",
                                            "BILL_TO_PLACE",
                                            "SHIP_TO_PLACE",
                                            "FINAL_DEST",
                                            "SHIPPED_BY",
                                            "ORDER_REF",
                                            "SHIP_DOC_NO",
                                            "VEHICLE_NO",
                                            "LR_NO",
                                            "LR_DATE",
                                            "DUE_DATE_PYMT",
                                            "SHIP_DATE",
                                            "ORDER_DATE",
                                            "PO_NO",
                                            "DISPATCH_NAME",
                                            "DISPATCH_STATE",
                                            "DISPATCH_PLACE",
                                            "DISPATCH_PIN",
                                            "IRN",
                                            "IRN_ACK_NO",
                                            "IRN_ACK_DATE",
                                            "IRN_QR",
                                            "PAY_LINK",
                                            "PAY_AMT",
                                            "INV_DATETIME",
                                            "REM_DATETIME",
                                            "NUM_PACKAGES",
                                            "PRICE_LEVEL",
                                            "LED_NAMES",
                                            "LED_AMTS",
                                            "LED_POS",
                                            "LED_IS_PARTY",
                                            "STK_ITEMS",
                                            "STK_RATES",
                                            "STK_AMTS",
                                            "STK_ACTUAL_QTY",
                                            "STK_BILLED_QTY",
                                            "STK_DISCOUNT",
                                            "STK_UNIT",
                                            "STK_POS",
                                            "STK_DESC",
                                            "STK_HSN",
                                            "STK_GST_RATE",
                                            "STK_GODOWN",
                                            "BILL_NAMES",
                                            "BILL_AMTS",
                                            "BILL_DUE_DATES",
                                            "BILL_TYPES",
                                            "BILL_DATES",
                                            "EWAY_BILLS",
                                            "EWAY_DATES",
                                            "EWAY_VALID",
                                            "EWAY_DOCTYPE"};
// Sizes both slot arrays of VoucherChildren. Every slot() result is below it.
constexpr std::size_t tagCount = std::size(voucherTags);

// A tag's slot, found while compiling: a tag missing from the table does
// not build.
consteval std::size_t slot(std::string_view tag)
{
    // slot() runs only at compile time. Each voucher.txt(slot(...)) call and each middleFields
    // entry therefore carries a constant index, with no lookup per voucher.
    for (std::size_t i = 0; i < tagCount; ++i) {
        if (voucherTags[i] == tag)
            return i;
    }
    throw "not a voucher tag";
}

// Child name to slot: the tags as written (upper case, which is also the
// upper-case spelling) and in lower case, the second spelling a read tries.
struct TagIndex
{
    // Keyed by views into voucherTags, which has static storage, so the keys stay valid.
    std::unordered_map<std::string_view, std::size_t> exact;
    // Keyed by views into the strings of lowerNames. That vector must not change after
    // construction, or these keys would dangle.
    std::unordered_map<std::string_view, std::size_t> lower;
    // Owns the lower-case spellings that the lower map's views point into.
    std::vector<std::string> lowerNames;

    TagIndex()
    {
        // The reserve means the strings are never moved while the first loop appends to the
        // vector.
        lowerNames.reserve(tagCount);
        for (std::size_t i = 0; i < tagCount; ++i) {
            exact.emplace(voucherTags[i], i);
            std::string name(voucherTags[i]);
            for (char& c : name)
                c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
            lowerNames.push_back(std::move(name));
        }
        // The lower map is filled only after lowerNames is complete. Views taken during the first
        // loop could point into strings that a later growth of the vector had moved.
        for (std::size_t i = 0; i < tagCount; ++i)
            lower.emplace(lowerNames[i], i);
    }
};

// A voucher's children, found in one pass into fixed slots, then read by
// slot: reading some ninety fields by name cost a lookup each. Reads as
// XmlElementReader does with the three spellings: the tag as written (upper
// case), else in lower case.
class VoucherChildren
{
public:
    explicit VoucherChildren(pugi::xml_node voucher)
    {
        // Built on the first voucher and kept for the rest of the program. C++ runs a
        // function-local static's initialisation once, even when several threads arrive together.
        static const TagIndex index;
        // Only direct children are filed. Lines nested deeper are found by the LED and INV walks
        // instead.
        for (pugi::xml_node child = voucher.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            // A name must match a table entry exactly or in full lower case. A mixed spelling such
            // as "Guid" matches neither and is ignored.
            const std::string_view name = child.name();
            if (const auto found = index.exact.find(name); found != index.exact.end()) {
                // Only the first child with a given spelling is kept, so a repeated tag reads as
                // its first occurrence.
                if (!_exact[found->second])
                    _exact[found->second] = child;
            } else if (const auto lower = index.lower.find(name); lower != index.lower.end()) {
                if (!_lower[lower->second])
                    _lower[lower->second] = child;
            }
        }
    }

    // Reads slot `at`, preferring the upper-case child over the lower-case one when both exist. A
    // missing or childless element gives an empty string.
    std::string txt(std::size_t at) const
    {
        const pugi::xml_node found = _exact[at] ? _exact[at] : _lower[at];
        if (!found)
            return {};
        const pugi::xml_node first = found.first_child();
        if (!first)
            return {};
        // The common case of a single text or CDATA child is cleaned straight from its value.
        // Mixed content, several text pieces or nested elements go through
        // XmlElementReader::textContent.
        if ((first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata) && !first.next_sibling())
            return TallyValues::_clean(std::string_view(first.value()));
        return TallyValues::_clean(XmlElementReader::textContent(found));
    }

private:
    // Nodes point into the pugixml document they came from. A VoucherChildren must not be used
    // after that document is reloaded; readVouchers reloads it for the next voucher.
    std::array<pugi::xml_node, tagCount> _exact{};
    std::array<pugi::xml_node, tagCount> _lower{};
};

// How a middle field is written. Text is the cleaned string, Date goes through
// TallyValues::_parseTallyDate, and Flag goes through TallyValues::isYesUpper.
enum class Kind { Text, Date, Flag };

struct Field
{
    const char* key;
    // An index into voucherTags, computed by slot() at compile time.
    std::size_t tag; // slot
    Kind kind;
};

// Keys 11 to 62 of the record, between "alter_id" and "total_amount".
constexpr Field middleFields[] = {
    {"is_cancelled", slot("IS_CANCELLED"), Kind::Flag},
    {"is_optional", slot("IS_OPTIONAL"), Kind::Flag},
    {"is_invoice", slot("IS_INVOICE"), Kind::Flag},
    {"is_post_dated", slot("IS_POSTDATED"), Kind::Flag},
    {"irn_cancelled", slot("IRN_CANCELLED"), Kind::Flag},
    {"persisted_view", slot("VIEW"), Kind::Text},
    {"nature_of_voucher", slot("NATURE"), Kind::Text},
    {"entry_mode", slot("ENTRY_MODE"), Kind::Text},
    {"party_gstin", slot("PARTY_GSTIN"), Kind::Text},
    {"party_gstin_reg_type", slot("PARTY_GSTIN_TYPE"), Kind::Text},
    {"party_name", slot("PARTY_NAME"), Kind::Text},
    {"party_mailing_name", slot("PARTY_MAIL_NAME"), Kind::Text},
    {"party_pincode", slot("PARTY_PINCODE"), Kind::Text},
    {"place_of_supply", slot("PLACE_OF_SUPPLY"), Kind::Text},
    {"state_name", slot("STATE"), Kind::Text},
    {"country_of_residence", slot("COUNTRY"), Kind::Text},
    {"address", slot("ADDRESS"), Kind::Text},
    {"consignee_address", slot("CONSIGNEE_ADDRESS"), Kind::Text},
    {"basic_buyer_name", slot("BUYER_NAME"), Kind::Text},
    {"consignee_mailing_name", slot("CONSIGNEE_NAME"), Kind::Text},
    {"consignee_state", slot("CONSIGNEE_STATE"), Kind::Text},
    {"consignee_country", slot("CONSIGNEE_COUNTRY"), Kind::Text},
    {"consignee_pincode", slot("CONSIGNEE_PIN"), Kind::Text},
    {"consignee_gstin", slot("CONSIGNEE_GSTIN"), Kind::Text},
    {"bill_to_place", slot("BILL_TO_PLACE"), Kind::Text},
    {"ship_to_place", slot("SHIP_TO_PLACE"), Kind::Text},
    {"basic_final_destination", slot("FINAL_DEST"), Kind::Text},
    {"basic_shipped_by", slot("SHIPPED_BY"), Kind::Text},
    {"basic_order_ref", slot("ORDER_REF"), Kind::Text},
    {"basic_ship_doc_no", slot("SHIP_DOC_NO"), Kind::Text},
    {"basic_ship_vessel_no", slot("VEHICLE_NO"), Kind::Text},
    {"bill_of_lading_no", slot("LR_NO"), Kind::Text},
    {"bill_of_lading_date", slot("LR_DATE"), Kind::Date},
    {"basic_due_date_of_pymt", slot("DUE_DATE_PYMT"), Kind::Date},
    {"basic_shipping_date", slot("SHIP_DATE"), Kind::Date},
    {"basic_order_date", slot("ORDER_DATE"), Kind::Date},
    {"basic_purchase_order_no", slot("PO_NO"), Kind::Text},
    {"dispatch_from_name", slot("DISPATCH_NAME"), Kind::Text},
    {"dispatch_from_state", slot("DISPATCH_STATE"), Kind::Text},
    {"dispatch_from_place", slot("DISPATCH_PLACE"), Kind::Text},
    {"dispatch_from_pincode", slot("DISPATCH_PIN"), Kind::Text},
    {"irn", slot("IRN"), Kind::Text},
    {"irn_ack_no", slot("IRN_ACK_NO"), Kind::Text},
    {"irn_ack_date", slot("IRN_ACK_DATE"), Kind::Date},
    {"irn_qr_code", slot("IRN_QR"), Kind::Text},
    {"payment_link", slot("PAY_LINK"), Kind::Text},
    {"payment_link_amount", slot("PAY_AMT"), Kind::Text},
    {"reference_date", slot("REF_DATE"), Kind::Date},
    {"basic_datetime_of_invoice", slot("INV_DATETIME"), Kind::Text},
    {"basic_datetime_of_removal", slot("REM_DATETIME"), Kind::Text},
    {"basic_num_packages", slot("NUM_PACKAGES"), Kind::Text},
    {"price_level", slot("PRICE_LEVEL"), Kind::Text},
};

// bill_allocations is written only when the entry has some, unlike the inventory and voucher-level
// arrays, which always appear. Flat-form ledger lines never carry bills.
void writeLedgerEntries(JsonWriter& out, const std::vector<VoucherReader::LedgerEntry>& entries)
{
    out.beginArray();
    for (const VoucherReader::LedgerEntry& entry : entries) {
        out.beginObject();
        out.field("ledger_name", entry.ledgerName);
        out.field("amount", entry.amount);
        out.field("is_deemed_positive", entry.isDeemedPositive);
        out.field("is_party_ledger", entry.isPartyLedger);
        if (!entry.billAllocations.empty()) {
            out.key("bill_allocations");
            out.beginArray();
            for (const VoucherReader::LedgerBill& bill : entry.billAllocations) {
                out.beginObject();
                out.field("name", bill.name);
                out.field("amount", bill.amount);
                // These values come straight from the B_TYPE and B_DUE text of a nested BILL. No
                // date parsing is applied to the due date here.
                out.field("bill_type", bill.billType);
                out.field("due_date", bill.dueDate);
                out.endObject();
            }
            out.endArray();
        }
        out.endObject();
    }
    out.endArray();
}

// Every key except hsn and gst_rate is always written. Those two appear only when the flat lists
// supplied them, so nested-form lines never carry them.
void writeInventoryEntries(JsonWriter& out, const std::vector<VoucherReader::InventoryEntry>& entries)
{
    out.beginArray();
    for (const VoucherReader::InventoryEntry& entry : entries) {
        out.beginObject();
        out.field("stock_item_name", entry.stockItemName);
        out.field("rate", entry.rate);
        out.field("unit", entry.unit);
        out.field("amount", entry.amount);
        out.field("actual_qty", entry.actualQty);
        out.field("billed_qty", entry.billedQty);
        out.field("discount", entry.discount);
        out.field("is_deemed_positive", entry.isDeemedPositive);
        out.field("description", entry.description);
        out.field("godown", entry.godown);
        if (entry.hsn)
            out.field("hsn", *entry.hsn);
        if (entry.gstRate)
            out.field("gst_rate", *entry.gstRate);
        out.endObject();
    }
    out.endArray();
}

// Dates here were already parsed by _parseBillAllocations. bill_credit_period holds the parsed due
// date.
void writeBillAllocations(JsonWriter& out, const std::vector<VoucherReader::BillAllocation>& bills)
{
    out.beginArray();
    for (const VoucherReader::BillAllocation& bill : bills) {
        out.beginObject();
        out.field("bill_name", bill.billName);
        out.field("amount", bill.amount);
        out.field("bill_credit_period", bill.billCreditPeriod);
        out.field("bill_type", bill.billType);
        out.field("bill_date", bill.billDate);
        out.endObject();
    }
    out.endArray();
}

// Both dates were already parsed from Tally form in _parseEwayBills.
void writeEwayBills(JsonWriter& out, const std::vector<VoucherReader::EwayBill>& bills)
{
    out.beginArray();
    for (const VoucherReader::EwayBill& bill : bills) {
        out.beginObject();
        out.field("bill_number", bill.billNumber);
        out.field("bill_date", bill.billDate);
        out.field("valid_upto", bill.validUpto);
        out.field("document_type", bill.documentType);
        out.endObject();
    }
    out.endArray();
}

// Copies text into out without the references to U+0000, which the parser
// would turn into a NUL that cuts the value short; the value cleaning would
// have deleted that character anyway.
void copyWithoutNulReferences(std::string_view text, std::string& out)
{
    // out is cleared first, so readVouchers can reuse one buffer and its capacity for every
    // voucher.
    out.clear();
    std::size_t from = 0;
    for (;;) {
        const std::size_t amp = text.find("&#", from);
        if (amp == std::string_view::npos)
            break;
        // Only a lower-case "x" marks the hex form. Then at least one "0" and a closing ";" must
        // follow. "&#0;", "&#000;" and "&#x00;" are removed. "&#10;", "&#010;" and "&#;" are
        // copied unchanged.
        std::size_t pos = amp + 2;
        if (pos < text.size() && text[pos] == 'x')
            ++pos;
        const std::size_t digits = pos;
        while (pos < text.size() && text[pos] == '0')
            ++pos;
        if (pos > digits && pos < text.size() && text[pos] == ';') {
            // The text before the reference is copied and the reference itself, ";" included, is
            // skipped.
            out.append(text.substr(from, amp - from));
            from = pos + 1;
        } else {
            // Anything else is copied up to and including "&#", and the search resumes after it.
            // The rest of that reference is copied later as plain text.
            out.append(text.substr(from, amp + 2 - from));
            from = amp + 2;
        }
    }
    out.append(text.substr(from));
}

} // namespace

// The parameters follow the alphabetical order of the list names, not the output order. When every
// name is empty, no entry is made and the companion lists are not even split.
std::vector<VoucherReader::LedgerEntry> VoucherReader::_parseLedgerEntries(std::string_view amounts,
                                                                           std::string_view isParty,
                                                                           std::string_view names,
                                                                           std::string_view deemedPositive)
{
    const std::vector<std::string_view> nameList = pieces(names);
    std::vector<std::string> cleanedNames;
    cleanedNames.reserve(nameList.size());
    bool anyName = false;
    for (const std::string_view name : nameList) {
        cleanedNames.push_back(TallyValues::_clean(name));
        anyName = anyName || !cleanedNames.back().empty();
    }
    std::vector<LedgerEntry> entries;
    if (!anyName)
        return entries;
    // Each companion list counts only when it has exactly one piece per name, empty names
    // included. Otherwise it is ignored as a whole, so a wrong count cannot shift values onto the
    // wrong ledger.
    const std::vector<std::string_view> amountList = sameCount(amounts, nameList.size());
    const std::vector<std::string_view> positiveList = sameCount(deemedPositive, nameList.size());
    const std::vector<std::string_view> partyList = sameCount(isParty, nameList.size());
    for (std::size_t i = 0; i < cleanedNames.size(); ++i) {
        // A skipped empty name still uses up its index, so the pieces after it stay aligned. For
        // names "A^^B", B takes the third amount.
        if (cleanedNames[i].empty())
            continue;
        LedgerEntry entry;
        entry.ledgerName = std::move(cleanedNames[i]);
        entry.amount = i < amountList.size() ? TallyValues::_parseAmount(amountList[i]) : 0.0;
        // Only an exact cleaned "Yes" counts in this form. Anything else, an empty piece included,
        // is false rather than unset.
        entry.isDeemedPositive = cleanAt(positiveList, i) == "Yes";
        entry.isPartyLedger = cleanAt(partyList, i) == "Yes";
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The lists are held to different rules. Rates and the two quantities must match the item count.
// Units and amounts are used even when shorter or longer. The optional lists are skipped when
// empty or of the wrong count. GST rates are read only when the text holds a "~".
std::vector<VoucherReader::InventoryEntry> VoucherReader::parseInventoryEntries(const InventoryLists& lists)
{
    const std::vector<std::string_view> nameList = pieces(lists.items);
    std::vector<std::string> names;
    names.reserve(nameList.size());
    bool anyName = false;
    for (const std::string_view name : nameList) {
        names.push_back(TallyValues::_clean(name));
        anyName = anyName || !names.back().empty();
    }
    std::vector<InventoryEntry> entries;
    if (!anyName)
        return entries;
    const std::size_t count = nameList.size();
    const auto ifNonEmpty = [count](std::string_view text) {
        return text.empty() ? std::vector<std::string_view>() : sameCount(text, count);
    };
    const std::vector<std::string_view> rates = sameCount(lists.rates, count);
    const std::vector<std::string_view> units =
        lists.unit.empty() ? std::vector<std::string_view>() : pieces(lists.unit);
    // Not held to the item count either. Items past its end get amount 0.0.
    const std::vector<std::string_view> amounts = pieces(lists.amounts);
    const std::vector<std::string_view> actualQty = sameCount(lists.actualQty, count);
    const std::vector<std::string_view> billedQty = sameCount(lists.billedQty, count);
    const std::vector<std::string_view> discount = ifNonEmpty(lists.discount);
    const std::vector<std::string_view> positive = ifNonEmpty(lists.deemedPositive);
    const std::vector<std::string_view> description = ifNonEmpty(lists.description);
    const std::vector<std::string_view> godown = ifNonEmpty(lists.godown);
    const std::vector<std::string_view> hsn = ifNonEmpty(lists.hsn);
    const std::vector<std::string_view> gstRate = lists.gstRate.find('~') == std::string_view::npos
                                                      ? std::vector<std::string_view>()
                                                      : sameCount(lists.gstRate, count);

    for (std::size_t i = 0; i < count; ++i) {
        if (names[i].empty())
            continue;
        InventoryEntry entry;
        entry.stockItemName = std::move(names[i]);
        // The rate text may carry its unit after a "/". A non-empty STK_UNIT piece then replaces
        // that unit: rate "1,200.00/Nos" with unit piece "Kg" leaves rate "1,200.00" and unit
        // "Kg".
        splitRate(cleanAt(rates, i), entry.rate, entry.unit);
        std::string unit = cleanAt(units, i);
        if (!unit.empty())
            entry.unit = std::move(unit);
        entry.amount = i < amounts.size() ? TallyValues::_parseAmount(amounts[i]) : 0.0;
        entry.actualQty = cleanAt(actualQty, i);
        entry.billedQty = cleanAt(billedQty, i);
        entry.discount = cleanAt(discount, i);
        // An empty or missing piece leaves the flag unset, unlike the flat ledger form, which
        // makes it false.
        entry.isDeemedPositive = yesOrNull(cleanAt(positive, i));
        entry.description = cleanAt(description, i);
        entry.godown = cleanAt(godown, i);
        const std::string hsnText = cleanAt(hsn, i);
        // A piece of "~ 8471" gives hsn "8471". A piece that is empty, or only "~", leaves hsn
        // unset, so the key is not written.
        if (const std::string_view code = withoutTilde(hsnText); !code.empty())
            entry.hsn = std::string(code);
        // The rate is read from the piece after any leading "~" is removed. With no gstRate list,
        // every item reads from an empty piece.
        entry.gstRate = DecimalText::read(withoutTilde(cleanAt(gstRate, i)));
        entries.push_back(std::move(entry));
    }
    return entries;
}

// None of these lists is held to the name count. Missing pieces give an empty type, amount 0.0,
// and whatever _parseTallyDate makes of an empty text. Each bill keeps its name's index, so empty
// names do not shift the others.
std::vector<VoucherReader::BillAllocation> VoucherReader::_parseBillAllocations(std::string_view amounts,
                                                                                std::string_view dates,
                                                                                std::string_view dueDates,
                                                                                std::string_view names,
                                                                                std::string_view types)
{
    std::vector<BillAllocation> bills;
    const std::vector<std::string_view> nameList = pieces(names);
    const std::vector<std::string_view> amountList = pieces(amounts);
    const std::vector<std::string_view> dateList = pieces(dates);
    const std::vector<std::string_view> dueList = pieces(dueDates);
    const std::vector<std::string_view> typeList = pieces(types);
    for (std::size_t i = 0; i < nameList.size(); ++i) {
        std::string name = TallyValues::_clean(nameList[i]);
        if (name.empty())
            continue;
        BillAllocation bill;
        bill.billName = std::move(name);
        bill.amount = i < amountList.size() ? TallyValues::_parseAmount(amountList[i]) : 0.0;
        // The credit period is the due date, parsed as a Tally date like the bill date.
        bill.billCreditPeriod = TallyValues::_parseTallyDate(cleanAt(dueList, i));
        bill.billType = cleanAt(typeList, i);
        bill.billDate = TallyValues::_parseTallyDate(cleanAt(dateList, i));
        bills.push_back(std::move(bill));
    }
    return bills;
}

// Follows the same rules as the bill lists: pieces are matched by index with no count check, and
// an empty number skips its position without shifting the rest.
std::vector<VoucherReader::EwayBill> VoucherReader::_parseEwayBills(std::string_view numbers,
                                                                    std::string_view dates,
                                                                    std::string_view validUpto,
                                                                    std::string_view documentTypes)
{
    std::vector<EwayBill> bills;
    const std::vector<std::string_view> numberList = pieces(numbers);
    const std::vector<std::string_view> dateList = pieces(dates);
    const std::vector<std::string_view> validList = pieces(validUpto);
    const std::vector<std::string_view> typeList = pieces(documentTypes);
    for (std::size_t i = 0; i < numberList.size(); ++i) {
        std::string number = TallyValues::_clean(numberList[i]);
        if (number.empty())
            continue;
        EwayBill bill;
        bill.billNumber = std::move(number);
        bill.billDate = TallyValues::_parseTallyDate(cleanAt(dateList, i));
        bill.validUpto = TallyValues::_parseTallyDate(cleanAt(validList, i));
        bill.documentType = cleanAt(typeList, i);
        bills.push_back(std::move(bill));
    }
    return bills;
}

// Finds LED elements at any depth below the voucher and the BILL elements at any depth below each
// LED. A line or bill without a name is dropped, and a dropped line takes its bills with it.
std::vector<VoucherReader::LedgerEntry> VoucherReader::_parseNestedLedger(pugi::xml_node voucher)
{
    std::vector<LedgerEntry> entries;
    forEachDescendant(voucher, "LED", [&entries](pugi::xml_node led) {
        const XmlElementReader line(led, threeForms);
        std::string name = line.txt("L_NAME");
        if (name.empty())
            return;
        LedgerEntry entry;
        entry.ledgerName = std::move(name);
        entry.amount = TallyValues::_parseAmount(line.txt("L_AMT"));
        // An empty L_POS leaves the flag unset, which totalAmount then treats as not deemed
        // positive.
        entry.isDeemedPositive = yesOrNull(line.txt("L_POS"));
        entry.isPartyLedger = TallyValues::isYesLower(line.txt("L_PARTY"));
        forEachDescendant(led, "BILL", [&entry](pugi::xml_node billElement) {
            const XmlElementReader bill(billElement, threeForms);
            std::string billName = bill.txt("B_NAME");
            if (billName.empty())
                return;
            // The values go in by position: name, amount, the B_TYPE text and the B_DUE text,
            // which is kept as read.
            entry.billAllocations.push_back({std::move(billName),
                                             TallyValues::_parseAmount(bill.txt("B_AMT")), bill.txt("B_TYPE"),
                                             bill.txt("B_DUE")});
        });
        entries.push_back(std::move(entry));
    });
    return entries;
}

// The nested form has no HSN or GST rate, so those stay unset and are left out of the JSON. A line
// without I_NAME is dropped.
std::vector<VoucherReader::InventoryEntry> VoucherReader::_parseNestedInventory(pugi::xml_node voucher)
{
    std::vector<InventoryEntry> entries;
    forEachDescendant(voucher, "INV", [&entries](pugi::xml_node inv) {
        const XmlElementReader line(inv, threeForms);
        std::string name = line.txt("I_NAME");
        if (name.empty())
            return;
        InventoryEntry entry;
        entry.stockItemName = std::move(name);
        // Applies the same rule as the flat form: a unit after "/" in I_RATE is replaced by a
        // non-empty I_UNIT.
        splitRate(line.txt("I_RATE"), entry.rate, entry.unit);
        std::string unit = line.txt("I_UNIT");
        if (!unit.empty())
            entry.unit = std::move(unit);
        entry.amount = TallyValues::_parseAmount(line.txt("I_AMT"));
        entry.actualQty = line.txt("I_QTY");
        entry.billedQty = line.txt("I_BQTY");
        entry.discount = line.txt("I_DISC");
        entry.isDeemedPositive = yesOrNull(line.txt("I_POS"));
        entry.description = line.txt("I_DESC");
        entry.godown = line.txt("I_GODOWN");
        entries.push_back(std::move(entry));
    });
    return entries;
}

// A non-empty PARTY text wins. Otherwise the first ledger marked as party is used, and with none
// the name is empty.
std::string VoucherReader::partyLedgerName(std::string_view party, const std::vector<LedgerEntry>& entries)
{
    if (!party.empty())
        return std::string(party);
    for (const LedgerEntry& entry : entries) {
        if (entry.isPartyLedger)
            return entry.ledgerName;
    }
    return {};
}

// For receipt, payment, contra and journal, in any ASCII case, the total is the sum of |amount|
// over deemed-positive lines, where an unset flag counts as no. Every other type sums the party
// lines. So a Sales voucher with party -1180, sales 1000 and tax 180 totals 1180. A Journal with
// +500 deemed positive and -500 not totals 500.
double VoucherReader::totalAmount(std::string_view voucherType, const std::vector<LedgerEntry>& entries)
{
    const bool byDeemedPositive =
        asciiEqualsLower(voucherType, "receipt") || asciiEqualsLower(voucherType, "payment") ||
        asciiEqualsLower(voucherType, "contra") || asciiEqualsLower(voucherType, "journal");
    double total = 0.0;
    for (const LedgerEntry& entry : entries) {
        const bool counts = byDeemedPositive ? entry.isDeemedPositive.value_or(false) : entry.isPartyLedger;
        if (counts)
            total += std::fabs(entry.amount);
    }
    return total;
}

// Uses a writer of its own. Batch reads go through the other overload to reuse one writer's
// buffer.
std::optional<VoucherReader::Voucher> VoucherReader::_parseVoucherElement(pugi::xml_node voucher)
{
    JsonWriter writer;
    return _parseVoucherElement(voucher, writer);
}

std::optional<VoucherReader::Voucher> VoucherReader::_parseVoucherElement(pugi::xml_node element,
                                                                          JsonWriter& out)
{
    // The children are filed once here, and every field below is read from them by slot.
    const VoucherChildren voucher(element);
    std::string guid = voucher.txt(slot("GUID"));
    // A voucher without a GUID gives no record. readVouchers skips it without counting it as
    // accepted.
    if (guid.empty())
        return std::nullopt;

    bool hasLed = false;
    bool hasInv = false;
    // The nested walks run only when LED or INV elements exist at all. When the walk finds no
    // usable line, for instance because every LED lacks L_NAME, the flat lists are tried next.
    findLineElements(element, hasLed, hasInv);
    std::vector<LedgerEntry> ledgers;
    if (hasLed)
        ledgers = _parseNestedLedger(element);
    if (ledgers.empty())
        ledgers = _parseLedgerEntries(voucher.txt(slot("LED_AMTS")), voucher.txt(slot("LED_IS_PARTY")),
                                      voucher.txt(slot("LED_NAMES")), voucher.txt(slot("LED_POS")));
    std::vector<InventoryEntry> inventory;
    if (hasInv)
        inventory = _parseNestedInventory(element);
    if (inventory.empty()) {
        // The STK lists are read only when there are item names. Otherwise parseInventoryEntries
        // would return nothing anyway.
        const std::string items = voucher.txt(slot("STK_ITEMS"));
        if (!items.empty()) {
            const std::string rates = voucher.txt(slot("STK_RATES"));
            const std::string amounts = voucher.txt(slot("STK_AMTS"));
            const std::string actualQty = voucher.txt(slot("STK_ACTUAL_QTY"));
            const std::string billedQty = voucher.txt(slot("STK_BILLED_QTY"));
            const std::string discount = voucher.txt(slot("STK_DISCOUNT"));
            const std::string unit = voucher.txt(slot("STK_UNIT"));
            const std::string positive = voucher.txt(slot("STK_POS"));
            const std::string description = voucher.txt(slot("STK_DESC"));
            const std::string hsn = voucher.txt(slot("STK_HSN"));
            const std::string gstRate = voucher.txt(slot("STK_GST_RATE"));
            const std::string godown = voucher.txt(slot("STK_GODOWN"));
            // The texts go in by position, so their order has to match the member order of
            // InventoryLists: items, rates, amounts, actual and billed quantity, discount, unit,
            // deemed positive, description, hsn, GST rate and godown.
            inventory = parseInventoryEntries({items, rates, amounts, actualQty, billedQty, discount, unit,
                                               positive, description, hsn, gstRate, godown});
        }
    }
    std::vector<BillAllocation> bills;
    // _parseBillAllocations takes its lists alphabetically, so the names travel fourth.
    if (const std::string names = voucher.txt(slot("BILL_NAMES")); !names.empty())
        bills = _parseBillAllocations(voucher.txt(slot("BILL_AMTS")), voucher.txt(slot("BILL_DATES")),
                                      voucher.txt(slot("BILL_DUE_DATES")), names,
                                      voucher.txt(slot("BILL_TYPES")));
    std::vector<EwayBill> ewayBills;
    if (const std::string numbers = voucher.txt(slot("EWAY_BILLS")); !numbers.empty())
        ewayBills = _parseEwayBills(numbers, voucher.txt(slot("EWAY_DATES")), voucher.txt(slot("EWAY_VALID")),
                                    voucher.txt(slot("EWAY_DOCTYPE")));

    std::string type = voucher.txt(slot("TYPE"));
    // A voucher without a TYPE is written as Journal. That also makes totalAmount sum its
    // deemed-positive lines.
    if (type.empty())
        type = "Journal";
    // A missing or unparsable ALTER_ID becomes 0, both in the record and in the returned Voucher.
    // readVouchers then drops such a voucher whenever sinceAlterId is at least 1.
    const std::optional<qint64> alterId = TallyValues::parseInteger(voucher.txt(slot("ALTER_ID")));

    // The writer is shared across vouchers, so it is cleared before each record, and take() moves
    // the finished text out at the end.
    out.clear();
    out.beginObject();
    out.field("tally_guid", guid);
    out.field("master_id", TallyValues::parseInteger(voucher.txt(slot("MASTER_ID"))).value_or(0));
    out.field("voucher_type", type);
    out.field("voucher_number", voucher.txt(slot("NO")));
    out.field("voucher_date", TallyValues::_parseTallyDate(voucher.txt(slot("DATE"))));
    out.field("effective_date", TallyValues::_parseTallyDate(voucher.txt(slot("EFF_DATE"))));
    out.field("reference_number", voucher.txt(slot("REF")));
    out.field("narration", voucher.txt(slot("NARRATION")));
    // Uses whichever ledger lines were read, nested or flat, when PARTY is empty.
    out.field("party_ledger_name", partyLedgerName(voucher.txt(slot("PARTY")), ledgers));
    out.field("alter_id", alterId.value_or(0));
    // The middle keys are written in table order. Moving an entry in middleFields moves its key in
    // every record.
    for (const Field& field : middleFields) {
        out.key(field.key);
        switch (field.kind) {
        case Kind::Text:
            out.value(voucher.txt(field.tag));
            break;
        case Kind::Date:
            out.value(TallyValues::_parseTallyDate(voucher.txt(field.tag)));
            break;
        case Kind::Flag:
            // Voucher flags go through isYesUpper, while line flags use isYesLower or an exact
            // "Yes".
            out.value(TallyValues::isYesUpper(voucher.txt(field.tag)));
            break;
        }
    }
    // Written after the middle fields and before the four arrays, from the same ledger lines that
    // the record lists.
    out.field("total_amount", totalAmount(type, ledgers));
    out.key("ledger_entries");
    writeLedgerEntries(out, ledgers);
    out.key("inventory_entries");
    writeInventoryEntries(out, inventory);
    out.key("bill_allocations");
    writeBillAllocations(out, bills);
    out.key("eway_bills");
    writeEwayBills(out, ewayBills);
    out.endObject();
    return Voucher{out.take(), alterId.value_or(0)};
}

// Each range is an offset pair into document, and offset is where document begins in the whole
// answer; it is used only in error messages. Records are either appended to *joined, separated by
// commas, or kept in batch.records. When joined is given, records stays empty.
VoucherReader::Batch VoucherReader::readVouchers(std::string_view document,
                                                 std::span<const VoucherAnswerScanner::Range> ranges,
                                                 qint64 sinceAlterId, std::string* joined, std::size_t offset)
{
    Batch batch;
    // highestAlterId starts at sinceAlterId, so it never goes below it, even when no voucher is
    // accepted.
    batch.highestAlterId = sinceAlterId;
    if (!joined)
        batch.records.reserve(ranges.size());
    JsonWriter writer;
    std::string text;
    pugi::xml_document doc;
    // Line ends need no normalising: the cleaning deletes CR and LF alike.
    constexpr unsigned int flags = pugi::parse_cdata | pugi::parse_escapes;
    // The parse keeps neither comments, processing instructions nor whitespace-only text, so the
    // elements walked below see mostly elements and their text.
    for (const VoucherAnswerScanner::Range& range : ranges) {
        // The voucher is parsed from this private copy, which load_buffer_inplace modifies in
        // place. The copy has to live until the next reload, because the document's nodes point
        // into it.
        copyWithoutNulReferences(document.substr(range.begin, range.end - range.begin), text);
        const pugi::xml_parse_result parsed =
            doc.load_buffer_inplace(text.data(), text.size(), flags, pugi::encoding_utf8);
        // The first range that fails stops the batch. Records made so far stay in it. With offset
        // 1048576, range.begin 200 and parse offset 15, the message ends "at offset 1048791".
        if (!parsed) {
            batch.error = std::string(parsed.description()) + " at offset " +
                          std::to_string(offset + range.begin + std::size_t(parsed.offset));
            return batch;
        }
        // Each range spans exactly one VOUCHER element, so the document element is that voucher.
        std::optional<Voucher> voucher = _parseVoucherElement(doc.document_element(), writer);
        if (!voucher)
            continue;
        // With sinceAlterId 500, alter id 500 is skipped and 501 is kept. A value below 1 keeps
        // every voucher that has a GUID.
        if (sinceAlterId >= 1 && voucher->alterId <= sinceAlterId)
            continue;
        batch.highestAlterId = std::max(batch.highestAlterId, voucher->alterId);
        ++batch.accepted;
        if (joined) {
            // Commas go only between records, and before the first one only when *joined already
            // held text from an earlier batch.
            if (!joined->empty())
                joined->push_back(',');
            joined->append(voucher->record);
        } else {
            batch.records.push_back(std::move(voucher->record));
        }
    }
    return batch;
}
