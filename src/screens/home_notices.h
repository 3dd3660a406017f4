#pragma once

#include <QHash>
#include <QString>

class DesktopNotifier;

// The desktop notes of the running bridge and when they are due: a
// company whose sync failed twice in a row (said once, until it syncs
// again), and an entry from the phone that did not get into TallyPrime.
class HomeNotices
{
public:
    // Without a notifier of its own, the program's.
    explicit HomeNotices(DesktopNotifier* notifier = nullptr);

    void syncFinished(const QString& companyName, bool ok);
    void entryFailed(const QString& companyName, const QString& label, const QString& reason);

private:
    DesktopNotifier& _notifier() const;

    DesktopNotifier* _own;
    QHash<QString, int> _failuresInARow;
};
