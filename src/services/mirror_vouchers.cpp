#include "services/mirror_service.h"
#include "core/bulk_sync_buffer.h"

// Not mirrored yet: the collection joins the drivers when its reader lands.

QCoro::Task<qint64> MirrorService::_fetchAndUploadVouchers(QString companyName, QString from, QString to, QString label, qint64 sinceAlterId, Progress onProgress, BulkSyncBuffer* buffer)
{
    Q_UNUSED(companyName);
    Q_UNUSED(from);
    Q_UNUSED(to);
    Q_UNUSED(label);
    Q_UNUSED(sinceAlterId);
    Q_UNUSED(onProgress);
    Q_UNUSED(buffer);
    co_return 0;
}

QCoro::Task<void> MirrorService::mirrorCurrentFYVouchers(QString companyName)
{
    Q_UNUSED(companyName);
    co_return;
}
