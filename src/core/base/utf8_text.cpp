#include "core/base/utf8_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

bool Utf8Text::isValid(std::string_view bytes)
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = at + bytes.size();
    while (at < end) {
        // Answers are mostly ASCII: skip eight bytes at a time.
        while (end - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            if (word & 0x8080808080808080ull)
                break;
            at += 8;
        }
        if (at == end)
            break;
        const unsigned char lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // overlong
            else if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90; // overlong
            else if (lead == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        if (end - at < length)
            return false;
        if (at[1] < low || at[1] > high)
            return false;
        for (int i = 2; i < length; ++i) {
            if (at[i] < 0x80 || at[i] > 0xBF)
                return false;
        }
        at += length;
    }
    return true;
}

QByteArray Utf8Text::fromLatin1(std::string_view bytes)
{
    QByteArray out;
    out.reserve(qsizetype(bytes.size()) + qsizetype(bytes.size() / 8));
    appendLatin1(bytes, out);
    return out;
}

void Utf8Text::appendLatin1(std::string_view bytes, QByteArray& out)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.append(c);
        } else {
            out.append(char(0xC0 | (byte >> 6)));
            out.append(char(0x80 | (byte & 0x3F)));
        }
    }
}

qsizetype Utf8Text::utf16Length(std::string_view bytes)
{
    const auto unitsOf = [](unsigned char byte) {
        // A lead byte of four starts a surrogate pair; continuation bytes
        // add nothing.
        return qsizetype((byte & 0xC0) != 0x80) + qsizetype(byte >= 0xF0);
    };
    qsizetype units = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (!(word & 0x8080808080808080ull)) {
            units += 8; // plain ASCII, one unit a byte
            continue;
        }
        for (std::size_t k = i; k < i + 8; ++k)
            units += unitsOf(static_cast<unsigned char>(bytes[k]));
    }
    for (; i < bytes.size(); ++i)
        units += unitsOf(static_cast<unsigned char>(bytes[i]));
    return units;
}

QString Utf8Text::left(std::string_view bytes, qsizetype count)
{
    // count units never need more than four bytes each.
    const std::size_t take = std::min(bytes.size(), std::size_t(count) * 4);
    return QString::fromUtf8(bytes.data(), qsizetype(take)).left(count);
}

void Utf8Text::appendCodePoint(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

std::string Utf8Text::upperAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}
