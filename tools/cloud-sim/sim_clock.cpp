#include "sim_clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace {
std::atomic<std::int64_t> clockOffset{0};
}

std::int64_t SimClock::now()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(since).count() + clockOffset.load();
}

void SimClock::setOffsetSeconds(std::int64_t offset)
{
    clockOffset.store(offset);
}

std::int64_t SimClock::offsetSeconds()
{
    return clockOffset.load();
}

std::string SimClock::utcText(std::int64_t epochSeconds)
{
    const std::time_t time = std::time_t(epochSeconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}
