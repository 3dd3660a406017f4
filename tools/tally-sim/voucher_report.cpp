#include "voucher_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <tuple>

#include "sim_format.h"
#include "sim_text.h"
#include "tally_xml_writer.h"
#include "voucher_fields.h"

namespace {

const char* yesNo(bool yes)
{
    return yes ? "Yes" : "No";
}

std::string quantityText(std::int64_t thousandths, const std::string& unit)
{
    return SimFormat::quantityNumber(thousandths) + " " + unit;
}

std::string rateText(std::int64_t paise, const std::string& unit)
{
    return SimFormat::plainAmount(paise) + "/" + unit;
}

// One "^"-separated list built from the elements of a voucher's lines.
template <typename Lines, typename Get> std::string joined(const Lines& lines, Get get)
{
    std::string text;
    bool first = true;
    for (const auto& line : lines) {
        if (!first)
            text += '^';
        first = false;
        text += get(line);
    }
    return text;
}

} // namespace

std::string VoucherReport::normalisedDate(std::string_view date)
{
    const std::string text = trimmed(date);
    if (text.size() == 8 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return text;
    static constexpr std::array<const char*, 12> months{"jan", "feb", "mar", "apr", "may", "jun",
                                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    int day = 0, year = 0;
    char month[4] = {};
    if (std::sscanf(text.c_str(), "%d-%3[A-Za-z]-%d", &day, month, &year) != 3)
        return {};
    for (std::size_t m = 0; m < months.size(); ++m) {
        if (sameText(month, months[m])) {
            if (year < 100)
                year += 2000;
            char out[16];
            std::snprintf(out, sizeof out, "%04d%02d%02d", year, int(m + 1), day);
            return out;
        }
    }
    return {};
}

std::pair<std::size_t, std::size_t> VoucherReport::range(const SimBooks& books, std::string_view from,
                                                         std::string_view to)
{
    const auto& vouchers = books.vouchers();
    const std::string first = normalisedDate(from);
    const std::string last = normalisedDate(to);
    const auto begin =
        first.empty()
            ? vouchers.begin()
            : std::lower_bound(vouchers.begin(), vouchers.end(), first,
                               [](const SimVoucher& v, const std::string& d) { return v.date < d; });
    const auto end =
        last.empty() ? vouchers.end()
                     : std::upper_bound(begin, vouchers.end(), last,
                                        [](const std::string& d, const SimVoucher& v) { return d < v.date; });
    return {std::size_t(begin - vouchers.begin()), std::size_t(end - vouchers.begin())};
}

void VoucherReport::writeVoucher(TallyXmlWriter& xml, const SimVoucher& v)
{
    xml.open("VOUCHER");
    const auto& fields = VoucherFields::all();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& field = fields[i];
        if (i == VoucherFields::MasterId) {
            xml.element(field.tag, std::to_string(v.masterId));
            continue;
        }
        if (i == VoucherFields::AlterId) {
            xml.element(field.tag, std::to_string(v.alterId));
            continue;
        }
        const std::string_view text = v.field(i);
        if (field.kind == VoucherFields::Kind::Flag)
            xml.element(field.tag, text.empty() ? "No" : text);
        else if (text.empty())
            continue;
        else if (field.kind == VoucherFields::Kind::Date)
            xml.element(field.tag, SimFormat::displayDate(text));
        else
            xml.element(field.tag, text);
    }

    const auto& led = v.ledgerEntries;
    const auto& inv = v.inventoryEntries;
    if (v.nested) {
        xml.open("LEDGERENTRIES");
        for (const auto& entry : led) {
            xml.open("LED");
            xml.element("L_NAME", entry.ledger);
            xml.element("L_AMT", SimFormat::plainAmount(entry.amount));
            xml.element("L_POS", yesNo(entry.deemedPositive));
            xml.element("L_PARTY", yesNo(entry.party));
            if (!entry.bills.empty()) {
                xml.open("BILLALLOCATIONS");
                for (const auto& bill : entry.bills) {
                    xml.open("BILL");
                    xml.element("B_NAME", bill.name);
                    xml.element("B_AMT", SimFormat::plainAmount(bill.amount));
                    xml.element("B_TYPE", bill.type);
                    xml.element("B_DUE", SimFormat::displayDate(bill.dueDate));
                    xml.close();
                }
                xml.close();
            }
            xml.close();
        }
        xml.close();
        if (!inv.empty()) {
            xml.open("INVENTORYENTRIES");
            for (const auto& entry : inv) {
                xml.open("INV");
                xml.element("I_NAME", entry.item);
                xml.element("I_RATE", rateText(entry.rate, entry.unit));
                xml.element("I_UNIT", entry.unit);
                xml.element("I_POS", yesNo(entry.deemedPositive));
                xml.element("I_AMT", SimFormat::plainAmount(entry.amount));
                xml.element("I_QTY", quantityText(entry.quantity, entry.unit));
                xml.element("I_BQTY", quantityText(entry.quantity, entry.unit));
                xml.element("I_GODOWN", entry.godown);
                xml.close();
            }
            xml.close();
        }
    } else {
        using L = SimVoucher::LedgerEntry;
        xml.element("LED_NAMES", joined(led, [](const L& e) { return e.ledger; }));
        xml.element("LED_AMTS", joined(led, [](const L& e) { return SimFormat::plainAmount(e.amount); }));
        xml.element("LED_POS", joined(led, [](const L& e) { return std::string(yesNo(e.deemedPositive)); }));
        xml.element("LED_IS_PARTY", joined(led, [](const L& e) { return std::string(yesNo(e.party)); }));
        if (!inv.empty()) {
            using I = SimVoucher::InventoryEntry;
            xml.element("STK_ITEMS", joined(inv, [](const I& e) { return e.item; }));
            xml.element("STK_RATES", joined(inv, [](const I& e) { return rateText(e.rate, e.unit); }));
            xml.element("STK_AMTS", joined(inv, [](const I& e) { return SimFormat::plainAmount(e.amount); }));
            xml.element("STK_ACTUAL_QTY",
                        joined(inv, [](const I& e) { return quantityText(e.quantity, e.unit); }));
            xml.element("STK_BILLED_QTY",
                        joined(inv, [](const I& e) { return quantityText(e.quantity, e.unit); }));
            xml.element("STK_UNIT", joined(inv, [](const I& e) { return e.unit; }));
            xml.element("STK_POS",
                        joined(inv, [](const I& e) { return std::string(yesNo(e.deemedPositive)); }));
            xml.element("STK_HSN", joined(inv, [](const I& e) { return "~" + e.hsn; }));
            xml.element("STK_GST_RATE",
                        joined(inv, [](const I& e) { return "~" + std::to_string(e.gstRate); }));
            xml.element("STK_GODOWN", joined(inv, [](const I& e) { return e.godown; }));
        }
    }

    const auto bills = v.bills();
    if (!bills.empty()) {
        using B = SimVoucher::Bill;
        xml.element("BILL_NAMES", joined(bills, [](const B& b) { return b.name; }));
        xml.element("BILL_AMTS", joined(bills, [](const B& b) { return SimFormat::plainAmount(b.amount); }));
        xml.element("BILL_DUE_DATES",
                    joined(bills, [](const B& b) { return SimFormat::displayDate(b.dueDate); }));
        xml.element("BILL_TYPES", joined(bills, [](const B& b) { return b.type; }));
        xml.element("BILL_DATES", joined(bills, [](const B& b) { return SimFormat::displayDate(b.date); }));
    }
    if (!v.ewayBills.empty()) {
        using E = SimVoucher::EwayBill;
        xml.element("EWAY_BILLS", joined(v.ewayBills, [](const E& e) { return e.number; }));
        xml.element("EWAY_DATES",
                    joined(v.ewayBills, [](const E& e) { return SimFormat::displayDate(e.date); }));
        xml.element("EWAY_VALID",
                    joined(v.ewayBills, [](const E& e) { return SimFormat::displayDate(e.validUpto); }));
        xml.element("EWAY_DOCTYPE", joined(v.ewayBills, [](const E& e) { return e.documentType; }));
    }
    xml.close();
}

SimAnswer VoucherReport::stream(const SimBooks* books, std::string_view from, std::string_view to,
                                std::int64_t fromAlterId)
{
    constexpr std::size_t vouchersPerPiece = 500;
    auto xml = std::make_shared<TallyXmlWriter>();
    xml->open("ZK_VOUCHERS");
    SimAnswer answer{RequestKind::AddonReport, xml->drain(), {}};
    // Each piece finds its place again by (date, MasterID): an import
    // between two pieces may add or remove vouchers, which moves indexes.
    std::string nextDate = normalisedDate(from);
    std::int64_t nextMasterId = 0;
    const std::string lastDate = normalisedDate(to);
    answer.more = [books, xml, nextDate, nextMasterId, lastDate, fromAlterId](std::string& out) mutable {
        static const std::vector<SimVoucher> none;
        const auto& vouchers = books ? books->vouchers() : none;
        std::size_t next = books ? books->voucherPosition(nextDate, nextMasterId) : 0;
        const auto inRange = [&](std::size_t at) {
            return at < vouchers.size() && (lastDate.empty() || vouchers[at].date <= lastDate);
        };
        for (std::size_t written = 0; inRange(next) && written < vouchersPerPiece; ++next) {
            const SimVoucher& voucher = vouchers[next];
            nextDate = voucher.date;
            nextMasterId = voucher.masterId + 1;
            if (voucher.alterId > fromAlterId) {
                xml->raw(renderedVoucher(voucher));
                ++written;
            }
        }
        if (inRange(next)) {
            out += xml->drain();
            return true;
        }
        xml->close();
        out += xml->take();
        return false;
    };
    return answer;
}

const std::string& VoucherReport::renderedVoucher(const SimVoucher& voucher)
{
    if (voucher.renderedAlterId != voucher.alterId) {
        TallyXmlWriter xml;
        xml.open("ZK_VOUCHERS");
        xml.drain();
        writeVoucher(xml, voucher);
        voucher.rendered = xml.drain();
        voucher.renderedAlterId = voucher.alterId;
    }
    return voucher.rendered;
}

std::string VoucherReport::write(const SimBooks* books, std::string_view from, std::string_view to,
                                 std::int64_t fromAlterId)
{
    return stream(books, from, to, fromAlterId).whole();
}
