/*
 * Fuzzes each master collection reader on the same decoded answer, wrapping every call so that a
 * refusal from one reader still lets the next one run.
 */
#include <cstddef>
#include <cstdint>

#include "core/base/utf8_text.h"
#include "core/tally/readers/godown_reader.h"
#include "core/tally/readers/group_reader.h"
#include "core/tally/readers/ledger_balance_reader.h"
#include "core/tally/readers/ledger_reader.h"
#include "core/tally/readers/number_series_reader.h"
#include "core/tally/readers/round_off_reader.h"
#include "core/tally/readers/stock_group_reader.h"
#include "core/tally/readers/stock_item_reader.h"
#include "core/tally/readers/stock_snapshot_reader.h"
#include "core/tally/readers/unit_reader.h"
#include "core/tally/readers/voucher_type_reader.h"
#include "fuzz_answer.h"

// The master collections share one answer shape, so every master reader
// takes the same input; each refuses what it cannot read with a BridgeError.
template <typename Read> void attempt(const Read& read)
{
    // Only BridgeError is caught; any other exception escapes and is reported by the fuzzer.
    try {
        read();
    } catch (const BridgeError&) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::optional<QByteArray> answer = decodedAnswer(data, size);
    if (!answer)
        return 0;
    const std::string_view text = Utf8Text::view(*answer);
    attempt([&] { GroupReader::read(text, 0); });
    attempt([&] {
        // The round-off map is read from the same text and passed into the ledger reader, so both
        // readers see one input.
        const RoundOffMap roundOff = RoundOffReader::read(text);
        LedgerReader(text).read(0, roundOff);
    });
    // This reader takes a QString rather than the UTF-8 view.
    attempt([&] { LedgerBalanceReader::read(QString::fromUtf8(*answer)); });
    attempt([&] { StockGroupReader::read(text, 0, [] { return std::string("20250401"); }); });
    attempt([&] { StockItemReader::read(text, 5, "20250401"); });
    attempt([&] { StockSnapshotReader::read(text); });
    attempt([&] { GodownReader::read(text, 0); });
    attempt([&] { UnitReader::read(text, 0); });
    attempt([&] {
        // Voucher types are read first. Number series parsed from the same text are then attached
        // to them, and finally the list is moved into the text conversion.
        std::vector<VoucherTypeRecord> types = VoucherTypeReader::read(text);
        VoucherTypeReader::attachNumberSeries(types, NumberSeriesReader::parseNumberSeries(text));
        VoucherTypeReader::texts(std::move(types));
    });
    return 0;
}
