#pragma once

#include "core/master_records.h"

#include <QString>

// Reads the answer of the add-on's group report into "account_groups"
// records: tally_guid, name, parent, master_id, alter_id.
class GroupReader
{
public:
    // Keeps the named groups whose alter id is above checkpoint. Throws
    // BridgeError when the answer is not well-formed XML.
    static MasterRecords read(const QString& answer, qint64 checkpoint);
};
