#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

// TallyPrime reads tag names, header values and object types without regard
// to letter case.
inline bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

inline std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The text in a single-byte code page, as TallyPrime sends it on a machine
// set up that way: each character up to U+00FF becomes one byte, anything
// beyond becomes '?'. Bytes that are not UTF-8 pass through unchanged.
inline std::string utf8ToLatin1(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        bool valid = length > 0 && i + std::size_t(length) <= utf8.size();
        for (int k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(utf8[i + std::size_t(k)]) & 0xC0) == 0x80;
        if (!valid) {
            out.push_back(char(lead));
            ++i;
            continue;
        }
        if (length == 1)
            out.push_back(char(lead));
        else if (length == 2 && lead <= 0xC3)
            out.push_back(char(((lead & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
        else
            out.push_back('?');
        i += std::size_t(length);
    }
    return out;
}
