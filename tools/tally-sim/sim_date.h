#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Calendar days for YYYYMMDD texts: vouchers are spread over days and due
// dates run a number of days on, so dates need arithmetic.
class SimDate
{
public:
    // The year in which the financial year holding a YYYYMMDD date began
    // (books run from 1 April to 31 March).
    static int financialYear(std::string_view yyyymmdd)
    {
        const int year = std::atoi(std::string(yyyymmdd.substr(0, 4)).c_str());
        return yyyymmdd.substr(4, 2) < "04" ? year - 1 : year;
    }

    // Days since 1-Jan-1970; -1 when the text is not YYYYMMDD.
    static std::int64_t toDay(std::string_view yyyymmdd)
    {
        if (yyyymmdd.size() != 8)
            return -1;
        int y = 0, m = 0, d = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            if (yyyymmdd[i] < '0' || yyyymmdd[i] > '9')
                return -1;
            const int digit = yyyymmdd[i] - '0';
            if (i < 4)
                y = y * 10 + digit;
            else if (i < 6)
                m = m * 10 + digit;
            else
                d = d * 10 + digit;
        }
        y -= m <= 2;
        const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = unsigned(y - era * 400);
        const unsigned doy = unsigned((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + std::int64_t(doe) - 719468;
    }

    static std::string fromDay(std::int64_t day)
    {
        day += 719468;
        const std::int64_t era = (day >= 0 ? day : day - 146096) / 146097;
        const unsigned doe = unsigned(day - era * 146097);
        const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const unsigned mp = (5 * doy + 2) / 153;
        const unsigned d = doy - (153 * mp + 2) / 5 + 1;
        const unsigned m = mp < 10 ? mp + 3 : mp - 9;
        const std::int64_t y = std::int64_t(yoe) + era * 400 + (m <= 2);
        char text[40];
        std::snprintf(text, sizeof text, "%04lld%02u%02u", static_cast<long long>(y), m, d);
        return text;
    }

    static std::string addDays(std::string_view yyyymmdd, std::int64_t days)
    {
        return fromDay(toDay(yyyymmdd) + days);
    }
};
