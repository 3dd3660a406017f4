#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/tally/readers/voucher_answer_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    const VoucherAnswerScanner::Result result = VoucherAnswerScanner::scan(document);
    std::size_t after = 0;
    for (const VoucherAnswerScanner::Range& range : result.vouchers) {
        // Ranges are in order, apart and inside the document.
        if (range.begin < after || range.end <= range.begin || range.end > size)
            __builtin_trap();
        after = range.end;
    }
    return 0;
}
