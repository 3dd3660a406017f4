#pragma once

#include <functional>
#include <stdexcept>

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include "core/cloud/sync_result.h"

// What differs between the collections on their way to the cloud: the
// checkpoint they move, the bulk payload's table they are staged into, and
// the upload that takes them in batches. MirrorService::_deliver does the
// rest the same way for every collection.
struct MirrorStep
{
    using Upload = std::function<QCoro::Task<SyncResult>(QString companyName, nlohmann::ordered_json batch,
                                                         qint64 highest)>;

    QString checkpoint; // "groups"
    QString table;      // "account_groups"
    Upload upload;      // null: the collection is only ever staged
    int batchSize = 500;
};
