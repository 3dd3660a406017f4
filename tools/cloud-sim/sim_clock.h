#pragma once

#include <cstdint>
#include <string>

// The emulator's notion of now. The operator can move it forward to test
// token expiry and machine status without waiting for real time to pass.
class SimClock
{
public:
    static std::int64_t now();
    static void setOffsetSeconds(std::int64_t offset);
    static std::int64_t offsetSeconds();
    // UTC "YYYY-MM-DD HH:MM:SS", the form the company list carries.
    static std::string utcText(std::int64_t epochSeconds);
};
