#include "services/mirror_service.h"
#include "core/bulk_sync_buffer.h"

// Not mirrored yet: the collection joins the drivers when its reader lands.

QCoro::Task<void> MirrorService::_syncFySnapshots(QString companyName, Progress onProgress, BulkSyncBuffer* buffer)
{
    Q_UNUSED(companyName);
    Q_UNUSED(onProgress);
    Q_UNUSED(buffer);
    co_return;
}

QList<FyRange> MirrorService::_allFYRanges(const QString& companyName)
{
    Q_UNUSED(companyName);
    return {};
}
