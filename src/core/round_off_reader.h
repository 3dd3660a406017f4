#pragma once

#include "core/round_off_map.h"

#include <QString>

// Reads the answer of the round-off ledgers report (LED lines of NAME,
// RMETHOD and RLIMIT).
class RoundOffReader
{
public:
    // Throws BridgeError when the answer is not well-formed XML.
    static RoundOffMap read(const QString& answer);
};
