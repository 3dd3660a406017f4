#pragma once

#include "sim_data.h"

#include <cstdint>

// Makes the emulator's books from a seed: the same seed and sizes give the
// same companies, byte for byte, on every machine and run.
class SimGenerator
{
public:
    // Each company's masters are made from its own seed when first needed.
    static SimData generate(int companyCount, int vouchersPerCompany, std::uint32_t seed,
                            int ledgersPerCompany = 60, int itemsPerCompany = 40);
};
