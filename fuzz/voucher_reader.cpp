/*
 * Fuzzes the voucher path on one decoded answer. A scan locates the voucher ranges; if it
 * succeeds, VoucherSlices groups them under a limit of 4096, and each group is read in turn.
 */
#include "core/tally/readers/voucher_reader.h"

#include <cstddef>
#include <cstdint>

#include "core/base/utf8_text.h"
#include "core/tally/readers/voucher_answer_scanner.h"
#include "core/tally/readers/voucher_slices.h"
#include "fuzz_answer.h"

// The voucher path as the mirror takes it: scan, cut into slices, read each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::optional<QByteArray> answer = decodedAnswer(data, size);
    if (!answer)
        return 0;
    const std::string_view document = Utf8Text::view(*answer);
    const VoucherAnswerScanner::Result scanned = VoucherAnswerScanner::scan(document);
    if (!scanned.ok)
        return 0;
    for (const auto& [from, to] : VoucherSlices::of(scanned.vouchers, 4096)) {
        // Each pair is a half-open index range [from, to) into the scanned vouchers, viewed as a
        // span without copying.
        const std::span<const VoucherAnswerScanner::Range> slice(scanned.vouchers.data() + from, to - from);
        VoucherReader::readVouchers(document, slice, 0);
    }
    return 0;
}
