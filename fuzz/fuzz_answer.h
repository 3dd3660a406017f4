#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <QByteArray>

#include "core/base/answer_encoding.h"
#include "core/base/bridge_error.h"

// What every TallyPrime reader is handed: the answer after the gateway's
// decoding, which either gives UTF-8 or refuses the answer with a clear error.
inline std::optional<QByteArray> decodedAnswer(const uint8_t* data, std::size_t size)
{
    try {
        return AnswerEncoding::toUtf8(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const BridgeError&) {
        return std::nullopt;
    }
}

// The lines of a stream as a line reader hands them on, without their ends.
inline std::vector<std::string_view> streamLines(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}
