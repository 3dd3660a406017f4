#include "core/number_text.h"
#include "core/tally_values.h"

#include <charconv>
#include <cmath>

std::optional<double> NumberText::parse(std::string_view text)
{
    const std::string_view trimmed = TallyValues::trim(text);
    if (trimmed.empty())
        return std::nullopt;
    // from_chars also reads "inf" and "nan", which are no numbers here.
    for (const char c : trimmed) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    }
    double number = 0.0;
    const auto result = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
    if (result.ec != std::errc() || result.ptr != trimmed.data() + trimmed.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}
