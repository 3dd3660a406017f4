#pragma once

#include "sim_data.h"

#include <cstdint>

// Makes the emulator's books from a seed: the same seed and sizes give the
// same companies, byte for byte, on every machine and run.
class SimGenerator
{
public:
    static SimData generate(int companyCount, int vouchersPerCompany, std::uint32_t seed);
};
