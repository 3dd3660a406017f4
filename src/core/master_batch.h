#pragma once

#include <QtGlobal>
#include <string>
#include <vector>

// The records read from one masters answer (compact JSON objects, in
// document order) and the highest alter id among them, which starts at the
// checkpoint the read was asked for.
struct MasterBatch
{
    std::vector<std::string> records;
    qint64 highest = 0;
};
