#include "services/mirror_service.h"
#include "core/bulk_sync_buffer.h"

// Not mirrored yet: the collection joins the drivers when its reader lands.

QCoro::Task<void> MirrorService::_mirrorStockGroups(QString companyName, BulkSyncBuffer* buffer)
{
    Q_UNUSED(companyName);
    Q_UNUSED(buffer);
    co_return;
}

QCoro::Task<void> MirrorService::_mirrorStockItems(QString companyName, Progress onProgress, BulkSyncBuffer* buffer)
{
    Q_UNUSED(companyName);
    Q_UNUSED(onProgress);
    Q_UNUSED(buffer);
    co_return;
}

QCoro::Task<void> MirrorService::_mirrorGodowns(QString companyName, BulkSyncBuffer* buffer)
{
    Q_UNUSED(companyName);
    Q_UNUSED(buffer);
    co_return;
}

QCoro::Task<void> MirrorService::_mirrorUOM(QString companyName, BulkSyncBuffer* buffer)
{
    Q_UNUSED(companyName);
    Q_UNUSED(buffer);
    co_return;
}
