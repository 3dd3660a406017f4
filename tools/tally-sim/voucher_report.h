#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "sim_answer.h"
#include "sim_books.h"
#include "sim_voucher.h"

class TallyXmlWriter;

// The add-on's ZK_VoucherReport: ZK_VOUCHERS with one VOUCHER per voucher
// dated within the range and altered above the floor, in date order. Each
// carries its non-blank scalar fields (flags always), then its lines either
// as "^"-separated parallel lists (LED_*, STK_*) or, for a voucher kept
// nested, as LED elements (with their BILL elements) and INV elements; the
// voucher's bills and e-way bills always as BILL_* and EWAY_* lists.
class VoucherReport
{
public:
    static constexpr const char* reportName = "ZK_VoucherReport";

    // Dates are YYYYMMDD or TallyPrime's "1-Apr-2023"; an empty one leaves
    // that end of the range open.
    static std::string write(const SimBooks* books, std::string_view from, std::string_view to,
                             std::int64_t fromAlterId);
    // The same answer in pieces of a few hundred vouchers: a year of a large
    // company runs to hundreds of megabytes. The books must outlive it.
    static SimAnswer stream(const SimBooks* books, std::string_view from, std::string_view to,
                            std::int64_t fromAlterId);
    static void writeVoucher(TallyXmlWriter& xml, const SimVoucher& voucher);
    // The VOUCHER element as a child of ZK_VOUCHERS, written once per AlterID.
    static const std::string& renderedVoucher(const SimVoucher& voucher);

    // The vouchers of the range, as [first, last) indexes into books.vouchers().
    static std::pair<std::size_t, std::size_t> range(const SimBooks& books, std::string_view from,
                                                     std::string_view to);
    // A date as YYYYMMDD; empty when it is neither form.
    static std::string normalisedDate(std::string_view date);
};
