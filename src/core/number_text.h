#pragma once

#include <optional>
#include <string_view>

// A text read as a plain decimal number (optional minus sign, digits with at
// most one point, an optional exponent), surrounding blanks allowed. Unlike
// TallyValues::_parseAmount nothing is stripped: "18 %" is not a number.
class NumberText
{
public:
    static std::optional<double> parse(std::string_view text);
};
