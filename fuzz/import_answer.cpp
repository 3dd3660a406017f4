#include "core/relay/import_answer.h"

#include <cstddef>
#include <cstdint>

#include "fuzz_answer.h"

// TallyPrime's answer to an import, and the payload the phone sent, both as
// the relay reads them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::optional<QByteArray> answer = decodedAnswer(data, size);
    if (!answer)
        return 0;
    const QString text = QString::fromUtf8(*answer);
    ImportAnswer::tallyRefusal(text);
    ImportAnswer::isImportPayload(text);
    ImportAnswer::_extractGuid(text);
    return 0;
}
