#pragma once

#include <string>

// One company as TallyPrime keeps it in its data folder. Masters (groups,
// ledgers, stock items) and vouchers with their AlterIDs join it as the
// emulator learns to answer the mirrors' requests.
struct SimCompany
{
    std::string name;         // as TallyPrime shows it, not escaped
    std::string number;       // CMPNUMSTR, the folder number ("10000")
    std::string startingFrom; // YYYYMMDD, first day of the books
    std::string endingAt;     // YYYYMMDD, last day of the last year
    bool isOpen = false;      // loaded in TallyPrime right now
    int voucherCount = 0;     // vouchers the company is to carry
};
