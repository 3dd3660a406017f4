#pragma once

#include <QString>

// The stock item collection request as the snapshot step sends it: one
// financial year (SVFROMDATE..SVTODATE decide TallyPrime's opening and
// closing figures) and no alter-id filter, since every item is wanted.
class StockSnapshotRequests
{
public:
    static QString stockItemCollection(const QString& companyName, const QString& fromDate, const QString& toDate);
};
