/*
 * Fuzzes discovery reading: the decoded answer, as a QString, goes to both company list readers
 * and then to the add-on checks.
 */
#include <cstddef>
#include <cstdint>

#include "core/tally/readers/company_list_reader.h"
#include "core/tally/tally_addon_contract.h"
#include "fuzz_answer.h"

// Discovery: the open companies, the companies on disk, and the add-on probe.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::optional<QByteArray> answer = decodedAnswer(data, size);
    if (!answer)
        return 0;
    const QString text = QString::fromUtf8(*answer);
    try {
        CompanyListReader::openNames(text);
    } catch (const BridgeError&) {
    }
    try {
        CompanyListReader::onDiskNames(text);
    } catch (const BridgeError&) {
    }
    // Unlike the list readers, these two calls are not guarded, so anything they throw reaches the
    // fuzzer.
    TallyAddonContract::answerShowsAddonLoaded(text);
    TallyAddonContract::versionOf(text);
    return 0;
}
