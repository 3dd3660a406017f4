#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "core/base/bridge_error.h"
#include "core/relay/event_stream_parser.h"
#include "core/relay/relay_command.h"
#include "core/values/json_depth.h"
#include "fuzz_answer.h"

// A relay event stream, line by line, with each command event read as the
// stream service reads it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    EventStreamParser parser;
    for (const std::string_view line : streamLines(data, size)) {
        const std::optional<EventStreamParser::Event> event = parser.feed(line);
        parser.takeOverflow();
        if (!event || event->name != "command" || !JsonDepth::within(event->data))
            continue;
        const nlohmann::ordered_json object = nlohmann::ordered_json::parse(event->data, nullptr, false);
        try {
            RelayCommand::fromJson(object).asksForVouchers();
        } catch (const BridgeError&) {
        }
    }
    return 0;
}
