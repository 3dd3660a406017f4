#include "sim_format.h"

#include <array>
#include <cstdlib>

namespace {

std::string digitsOf(std::int64_t value)
{
    return std::to_string(value < 0 ? -value : value);
}

} // namespace

std::string SimFormat::plainAmount(std::int64_t paise)
{
    const std::int64_t magnitude = paise < 0 ? -paise : paise;
    std::string cents = std::to_string(magnitude % 100);
    if (cents.size() < 2)
        cents.insert(0, "0");
    return (paise < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + cents;
}

std::string SimFormat::indianAmount(std::int64_t paise)
{
    const std::int64_t magnitude = paise < 0 ? -paise : paise;
    std::string rupees = std::to_string(magnitude / 100);
    std::string grouped;
    // The last three digits form one group, every two before them another.
    if (rupees.size() > 3) {
        std::string head = rupees.substr(0, rupees.size() - 3);
        const std::string tail = rupees.substr(rupees.size() - 3);
        std::string headGrouped;
        while (head.size() > 2) {
            headGrouped = "," + head.substr(head.size() - 2) + headGrouped;
            head.erase(head.size() - 2);
        }
        grouped = head + headGrouped + "," + tail;
    } else {
        grouped = rupees;
    }
    std::string cents = std::to_string(magnitude % 100);
    if (cents.size() < 2)
        cents.insert(0, "0");
    return (paise < 0 ? "-" : "") + grouped + "." + cents;
}

std::string SimFormat::quantityNumber(std::int64_t thousandths)
{
    std::string text = (thousandths < 0 ? "-" : "") + digitsOf(thousandths / 1000);
    std::int64_t fraction = std::llabs(thousandths % 1000);
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        digits.insert(0, 3 - digits.size(), '0');
        while (digits.back() == '0')
            digits.pop_back();
        text += "." + digits;
    }
    return text;
}

std::string SimFormat::quantityNumber(std::int64_t thousandths, int places)
{
    std::string text = quantityNumber(thousandths);
    if (places <= 0)
        return text;
    const std::size_t point = text.find('.');
    const std::size_t shown = point == std::string::npos ? 0 : text.size() - point - 1;
    if (point == std::string::npos)
        text += '.';
    if (shown < std::size_t(places))
        text.append(std::size_t(places) - shown, '0');
    return text;
}

int SimFormat::unitPlaces(std::string_view unit)
{
    static constexpr std::array<std::pair<std::string_view, int>, 5> places{
        {{"Nos", 0}, {"Kgs", 3}, {"Mtr", 2}, {"Ltr", 2}, {"Box", 0}}};
    for (const auto& [name, count] : places) {
        if (name == unit)
            return count;
    }
    return -1;
}

std::string SimFormat::displayDate(std::string_view ymd)
{
    static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (ymd.size() != 8)
        return std::string(ymd);
    const int month = std::atoi(std::string(ymd.substr(4, 2)).c_str());
    const int day = std::atoi(std::string(ymd.substr(6, 2)).c_str());
    if (month < 1 || month > 12)
        return std::string(ymd);
    return std::to_string(day) + "-" + months[std::size_t(month - 1)] + "-" + std::string(ymd.substr(0, 4));
}

std::string SimFormat::reservedMarked(const std::string& text)
{
    if (text == "Primary" || text == "Not Applicable" || text == "Applicable" || text == "Any" ||
        text == "Auto Stat Number")
        return "\x04 " + text;
    return text;
}

std::string SimFormat::native(const SimValue& value)
{
    switch (value.type) {
    case SimValue::Type::String:
        return reservedMarked(value.text);
    case SimValue::Type::Logical:
    case SimValue::Type::Date:
        return value.text;
    case SimValue::Type::Number:
        return " " + std::to_string(value.number);
    case SimValue::Type::Rate:
        return " " + value.text;
    case SimValue::Type::Amount:
        return value.number == 0 ? std::string() : plainAmount(value.number);
    case SimValue::Type::Quantity: {
        if (value.number == 0)
            return {};
        std::string shown = " " + quantityNumber(value.number, unitPlaces(value.text)) + " " + value.text;
        // TallyPrime writes both figures, main unit first: " 24 Nos = 2 Box".
        if (value.perAlternate > 0)
            shown += " = " +
                     quantityNumber(value.number / value.perAlternate, unitPlaces(value.alternateUnit)) +
                     " " + value.alternateUnit;
        return shown;
    }
    }
    return value.text;
}

std::string_view SimFormat::typeName(SimValue::Type type)
{
    switch (type) {
    case SimValue::Type::String:
        return "String";
    case SimValue::Type::Logical:
        return "Logical";
    case SimValue::Type::Number:
    case SimValue::Type::Rate:
        return "Number";
    case SimValue::Type::Amount:
        return "Amount";
    case SimValue::Type::Quantity:
        return "Quantity";
    case SimValue::Type::Date:
        return "Date";
    }
    return "String";
}

std::string SimFormat::display(const SimValue& value)
{
    switch (value.type) {
    case SimValue::Type::String:
        return reservedMarked(value.text);
    case SimValue::Type::Logical:
    case SimValue::Type::Rate:
        return value.text;
    case SimValue::Type::Number:
        return std::to_string(value.number);
    case SimValue::Type::Amount:
        return indianAmount(value.number);
    case SimValue::Type::Quantity:
        return quantityNumber(value.number) + " " + value.text;
    case SimValue::Type::Date:
        return displayDate(value.text);
    }
    return value.text;
}

std::string SimFormat::field(const SimValue& value)
{
    if (value.type == SimValue::Type::Number)
        return " " + std::to_string(value.number);
    return display(value);
}

double SimFormat::numeric(const SimValue& value)
{
    switch (value.type) {
    case SimValue::Type::Number:
        return double(value.number);
    case SimValue::Type::Amount:
        return double(value.number) / 100.0;
    case SimValue::Type::Quantity:
        return double(value.number) / 1000.0;
    default:
        return std::atof(value.text.c_str());
    }
}
