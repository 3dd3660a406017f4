#pragma once

#include <cstdint>
#include <memory>
#include <string>

class SimBooks;

// One company as TallyPrime keeps it in its data folder. Its masters are
// made from booksSeed the first time a request needs them (SimData::books).
struct SimCompany
{
    std::string name;         // as TallyPrime shows it, not escaped
    std::string number;       // CMPNUMSTR, the folder number ("10000")
    std::string startingFrom; // YYYYMMDD, first day of the books
    std::string endingAt;     // YYYYMMDD, last day of the last year
    bool isOpen = false;      // loaded in TallyPrime right now
    int voucherCount = 0;     // vouchers the company is to carry
    int ledgerCount = 60;     // ledgers, the built-in and fixed ones included
    int itemCount = 40;       // stock items
    std::uint32_t booksSeed = 1;
    std::shared_ptr<SimBooks> books; // null until first needed
};
