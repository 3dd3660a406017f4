#include <cstddef>
#include <cstdint>

#include "core/tally/readers/financial_report_year.h"
#include "fuzz_answer.h"

// One input stands for each of the three reports in turn, so that every
// reader and the totals over them see it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::optional<QByteArray> answer = decodedAnswer(data, size);
    if (!answer)
        return 0;
    const QString text = QString::fromUtf8(*answer);
    try {
        const FinancialReportYear year = FinancialReportYear::read(text, text, text);
        year.profitLossTotals();
        year.trialBalanceTotals();
        year.records();
    } catch (const BridgeError&) {
    }
    return 0;
}
