#pragma once

#include <QString>
#include <string>
#include <vector>

// Turns the party ledger answer into outstanding records: one per ledger
// with a closing balance, balances only (the bridge computes no ageing, so
// the bucket fields are always 0).
class OutstandingReader
{
public:
    // asOfDate is today as YYYYMMDD, the request's SVTODATE. Throws
    // BridgeError when the answer is not XML.
    static std::vector<std::string> read(const QString& answer, const QString& asOfDate);
};
