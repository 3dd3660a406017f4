#include "services/mirror_service.h"
#include "core/bulk_sync_buffer.h"

// Not mirrored yet: the collection joins the drivers when its reader lands.

QCoro::Task<void> MirrorService::_mirrorOutstandings(QString companyName, Progress onProgress, BulkSyncBuffer* buffer)
{
    Q_UNUSED(companyName);
    Q_UNUSED(onProgress);
    Q_UNUSED(buffer);
    co_return;
}

QCoro::Task<void> MirrorService::_mirrorBills(QString companyName)
{
    Q_UNUSED(companyName);
    co_return;
}
