#include "core/base/answer_encoding.h"

#include <string>

#include "core/base/answer_charset.h"
#include "core/base/bridge_error.h"
#include "core/base/utf8_text.h"

namespace {

using Encoding = AnswerCharset::Encoding;
constexpr qsizetype shownCharacters = AnswerCharset::shownCharacters;

QByteArray fromUtf16(const QByteArray& body, qsizetype offset, bool bigEndian)
{
    const qsizetype length = body.size() - offset;
    if (length % 2 != 0) {
        throw BridgeError(QStringLiteral("answer is not text (UTF-16 of an odd length): ") +
                          AnswerCharset::firstCharacters(
                              QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData() + offset),
                                                 std::min(length / 2, shownCharacters))
                                  .toUtf8()));
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(body.constData() + offset);
    const auto unit = [bytes, bigEndian](qsizetype i) -> char32_t {
        const unsigned char first = bytes[2 * i];
        const unsigned char second = bytes[2 * i + 1];
        return bigEndian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
    };
    const qsizetype units = length / 2;
    std::string out;
    // ASCII, the bulk of an answer, takes one byte of every two.
    out.reserve(std::size_t(units) + std::size_t(units) / 8);
    for (qsizetype i = 0; i < units; ++i) {
        char32_t code = unit(i);
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD; // a lone surrogate
        Utf8Text::appendCodePoint(out, code);
    }
    return QByteArray(out.data(), qsizetype(out.size()));
}

QByteArray utf8OrLatin1(QByteArray body, qsizetype offset)
{
    if (offset > 0)
        body.remove(0, offset);
    if (Utf8Text::isValid(Utf8Text::view(body)))
        return body;
    return Utf8Text::fromLatin1(Utf8Text::view(body));
}

} // namespace

QByteArray AnswerEncoding::toUtf8(QByteArray body, QByteArrayView contentType)
{
    QByteArray text;
    QString encodingName = QStringLiteral("UTF-8");
    if (AnswerCharset::startsWith(body, {0xEF, 0xBB, 0xBF})) {
        text = utf8OrLatin1(std::move(body), 3);
    } else if (AnswerCharset::startsWith(body, {0xFF, 0xFE})) {
        text = fromUtf16(body, 2, false);
        encodingName = QStringLiteral("UTF-16LE");
    } else if (AnswerCharset::startsWith(body, {0xFE, 0xFF})) {
        text = fromUtf16(body, 2, true);
        encodingName = QStringLiteral("UTF-16BE");
    } else {
        Encoding encoding = AnswerCharset::declared(contentType);
        // UTF-16 without a mark still shows itself in its first character,
        // which in an answer is "<".
        if (encoding == Encoding::Guess || encoding == Encoding::Utf16LittleEndian ||
            encoding == Encoding::Utf16BigEndian) {
            if (AnswerCharset::startsWith(body, {'<', 0x00}))
                encoding = Encoding::Utf16LittleEndian;
            else if (AnswerCharset::startsWith(body, {0x00, '<'}))
                encoding = encoding == Encoding::Guess ? Encoding::Utf16BigEndian : encoding;
        }
        switch (encoding) {
        case Encoding::Utf16LittleEndian:
            text = fromUtf16(body, 0, false);
            encodingName = QStringLiteral("UTF-16LE");
            break;
        case Encoding::Utf16BigEndian:
            text = fromUtf16(body, 0, true);
            encodingName = QStringLiteral("UTF-16BE");
            break;
        case Encoding::Latin1:
            text = Utf8Text::fromLatin1(Utf8Text::view(body));
            encodingName = QStringLiteral("Latin-1");
            break;
        case Encoding::Utf8:
        case Encoding::Guess:
            text = utf8OrLatin1(std::move(body), 0);
            break;
        }
    }
    if (text.contains('\0')) {
        throw BridgeError(QStringLiteral("answer is not text (NUL characters after reading it as %1): %2")
                              .arg(encodingName, AnswerCharset::firstCharacters(text)));
    }
    return text;
}
