/*
 * Fuzzes the outstanding reader on the decoded answer as a UTF-8 view with a fixed date, treating
 * a BridgeError as a proper refusal.
 */
#include <cstddef>
#include <cstdint>

#include "core/base/utf8_text.h"
#include "core/tally/readers/outstanding_reader.h"
#include "fuzz_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::optional<QByteArray> answer = decodedAnswer(data, size);
    if (!answer)
        return 0;
    try {
        OutstandingReader::read(Utf8Text::view(*answer), QStringLiteral("2025-03-31"));
    } catch (const BridgeError&) {
    }
    return 0;
}
