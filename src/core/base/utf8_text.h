#pragma once

#include <string>
#include <string_view>

#include <QByteArray>
#include <QString>

// Byte-level helpers for answers that are kept as UTF-8 rather than decoded
// into UTF-16 text: a year of vouchers is hundreds of megabytes, and a
// QString of it would take twice that.
class Utf8Text
{
public:
    // Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates,
    // nothing above U+10FFFF).
    // The bytes of an answer as the readers take them (no copy).
    static std::string_view view(const QByteArray& bytes)
    {
        return std::string_view(bytes.constData(), std::size_t(bytes.size()));
    }

    static bool isValid(std::string_view bytes);

    // Each byte read as one Latin-1 character, written as UTF-8.
    static QByteArray fromLatin1(std::string_view bytes);
    // The same, appended to out (for an answer decoded piece by piece).
    static void appendLatin1(std::string_view bytes, QByteArray& out);

    // The length of the text in UTF-16 code units, as QString::size() would
    // give it for valid UTF-8.
    static qsizetype utf16Length(std::string_view bytes);

    // The first count UTF-16 code units of valid UTF-8 bytes, as text.
    static QString left(std::string_view bytes, qsizetype count);

    // Appends one code point (at most U+10FFFF) in UTF-8.
    static void appendCodePoint(std::string& out, char32_t codePoint);

    // The text with a to z made upper case; other bytes unchanged.
    static std::string upperAscii(std::string text);
};
