#pragma once

#include <cstdint>
#include <string>

// One value of a master as TallyPrime holds it, with the type that decides
// how it is written: amounts in paise (debit negative, as TallyPrime stores
// them), quantities in thousandths of their unit, dates as YYYYMMDD.
struct SimValue
{
    enum class Type { String, Logical, Number, Rate, Amount, Quantity, Date };

    Type type = Type::String;
    std::string text;        // String, Logical ("Yes"/"No"), Rate ("2.5"), Date, a Quantity's unit
    std::int64_t number = 0; // Number; Amount in paise; Quantity in thousandths
    // A Quantity of an item with an alternate unit is also shown in that
    // unit: perAlternate main units make one alternate unit.
    std::string alternateUnit;
    std::int64_t perAlternate = 0;

    static SimValue string(std::string text) { return {Type::String, std::move(text), 0, {}, 0}; }
    static SimValue logical(bool yes) { return {Type::Logical, yes ? "Yes" : "No", 0, {}, 0}; }
    static SimValue integer(std::int64_t value) { return {Type::Number, {}, value, {}, 0}; }
    static SimValue rate(std::string text) { return {Type::Rate, std::move(text), 0, {}, 0}; }
    static SimValue amount(std::int64_t paise) { return {Type::Amount, {}, paise, {}, 0}; }
    static SimValue quantity(std::int64_t thousandths, std::string unit)
    {
        return {Type::Quantity, std::move(unit), thousandths, {}, 0};
    }
    static SimValue quantity(std::int64_t thousandths, std::string unit, std::string alternateUnit,
                             std::int64_t perAlternate)
    {
        return {Type::Quantity, std::move(unit), thousandths, std::move(alternateUnit), perAlternate};
    }
    static SimValue date(std::string yyyymmdd) { return {Type::Date, std::move(yyyymmdd), 0, {}, 0}; }
};
