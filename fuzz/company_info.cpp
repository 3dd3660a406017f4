/*
 * Fuzzes the company detail readers on one decoded answer. The company record is read, its GST
 * registrations and address are applied onto it, and it is serialised to JSON; separately, the
 * standalone GST registration reader runs on the same text.
 */
#include <cstddef>
#include <cstdint>

#include "core/base/utf8_text.h"
#include "core/tally/readers/company_info_reader.h"
#include "core/tally/readers/gst_registration_reader.h"
#include "fuzz_answer.h"

// The company's details, its GST registrations and its address.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::optional<QByteArray> answer = decodedAnswer(data, size);
    if (!answer)
        return 0;
    const std::string_view text = Utf8Text::view(*answer);
    const QString company = QStringLiteral("Sharma & Sons (from 1-Apr-23)");
    try {
        CompanyInfoRecord record = CompanyInfoReader::readCompany(text, company);
        CompanyInfoReader::applyGstRegistrations(record, text);
        record.address = CompanyInfoReader::readAddress(text, company);
        record.toJson();
    } catch (const BridgeError&) {
    }
    // This block has its own guard, so a refusal in the company chain above still lets this reader
    // run.
    try {
        GstRegistrationReader::read(text);
    } catch (const BridgeError&) {
    }
    return 0;
}
