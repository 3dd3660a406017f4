#include "core/values/month_ranges.h"

#include <QDate>

namespace {
const QString ymd = QStringLiteral("yyyyMMdd");
}

std::vector<std::pair<QString, QString>> MonthRanges::of(const QString& from, const QString& to)
{
    const QDate first = QDate::fromString(from, ymd);
    const QDate last = QDate::fromString(to, ymd);
    if (!first.isValid() || !last.isValid() || last < first)
        return {{from, to}};
    std::vector<std::pair<QString, QString>> months;
    for (QDate start = first; start <= last;) {
        const QDate monthEnd = QDate(start.year(), start.month(), start.daysInMonth());
        const QDate end = std::min(monthEnd, last);
        months.emplace_back(start.toString(ymd), end.toString(ymd));
        start = end.addDays(1);
    }
    return months;
}
