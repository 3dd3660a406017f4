/*
 * Fuzzes the realtime message reader on each input line, with line ends stripped.
 */
#include "core/relay/realtime_message.h"

#include <cstddef>
#include <cstdint>

#include "fuzz_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    for (const std::string_view line : streamLines(data, size))
        RealtimeMessage::read(line);
    return 0;
}
