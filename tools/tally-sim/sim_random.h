#pragma once

#include <cstdint>
#include <random>

// Draws from a seed. Plain modulo over the engine's raw output:
// std::uniform_int_distribution differs between standard libraries, which
// would break "same seed, same data".
class SimRandom
{
public:
    explicit SimRandom(std::uint32_t seed) : _engine(seed) {}
    int below(int n) { return n <= 0 ? 0 : int(_engine() % std::uint32_t(n)); }
    std::int64_t between(std::int64_t low, std::int64_t high)
    {
        return high <= low ? low : low + std::int64_t(_engine() % std::uint64_t(high - low + 1));
    }
    template <typename Pool> auto from(const Pool& pool)
    {
        return pool[std::size_t(below(int(std::size(pool))))];
    }

private:
    std::mt19937 _engine;
};
