#pragma once

#include <utility>
#include <vector>

#include <QString>

// A date range cut at the calendar months: a full sync asks TallyPrime for
// vouchers a month at a time, so that no answer grows with the size of a
// year (TallyPrime builds each answer whole before it sends it).
class MonthRanges
{
public:
    // [from, to] as YYYYMMDD texts, in order: the first piece starts at from,
    // the last ends at to, every other covers one whole month. A text that
    // is no YYYYMMDD date, or to before from, gives the range unchanged.
    static std::vector<std::pair<QString, QString>> of(const QString& from, const QString& to);
};
