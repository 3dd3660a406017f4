/*
 * Fuzzes the conversion of an answer body to UTF-8 under several declared content types. The first
 * input byte picks the type, and the remaining bytes are converted. Any output that is not valid
 * UTF-8 aborts the run, while a BridgeError counts as a proper refusal and is ignored.
 */
#include "core/base/answer_encoding.h"

#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "core/base/bridge_error.h"
#include "core/base/utf8_text.h"

// The first byte picks the declared charset, as a Content-Type would carry it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const char* const contentTypes[] = {"",
                                               "text/xml; charset=utf-8",
                                               "text/xml; charset=utf-16",
                                               "text/xml; charset=UTF-16BE",
                                               "text/xml; charset=\"iso-8859-1\"",
                                               "text/xml; charset=unicode; x=1"};
    if (size == 0)
        return 0;
    // The index is the byte modulo the table's six entries, so byte 7 gives index 1, the utf-8
    // charset, and byte 8 gives the utf-16 one.
    const char* contentType = contentTypes[data[0] % (sizeof contentTypes / sizeof *contentTypes)];
    try {
        const QByteArray text =
            AnswerEncoding::toUtf8(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)),
                                   QByteArrayView(contentType));
        if (!Utf8Text::isValid(Utf8Text::view(text)))
            __builtin_trap(); // the readers rely on valid UTF-8
    } catch (const BridgeError&) {
    }
    return 0;
}
