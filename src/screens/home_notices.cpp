/*
 * Turns bridge events into desktop notifications through the notifier given at construction or,
 * when none was given, the program-wide instance. Sync results are counted per company, so only
 * the second failure in a row notifies. A phone entry that failed becomes one message, with its
 * reason tidied.
 */
#include "screens/home_notices.h"

#include "ui/desktop_notifier.h"

HomeNotices::HomeNotices(DesktopNotifier* notifier) : _own(notifier) {}

DesktopNotifier& HomeNotices::_notifier() const
{
    return _own ? *_own : DesktopNotifier::instance();
}

void HomeNotices::syncFinished(const QString& companyName, bool ok)
{
    if (ok) {
        // A success clears the count, so the company can notify again after its next two failures
        // in a row.
        _failuresInARow.remove(companyName);
        return;
    }
    // One failure is often a passing blip (TallyPrime busy, a dropped
    // connection); the second in a row is worth the owner's attention, and
    // every one after it would only nag.
    if (++_failuresInARow[companyName] != 2)
        return;
    _notifier().notify(QStringLiteral("%1 is not updating").arg(companyName),
                       QStringLiteral("The last two syncs of %1 didn't finish, so your phone shows an older "
                                      "copy. Open Zentrik Bridge and press Sync to try again.")
                           .arg(companyName));
}

void HomeNotices::entryFailed(const QString& companyName, const QString& label, const QString& reason)
{
    QString why = reason;
    // Strips a leading "Exception: " and ends the reason with a full stop unless it already ends
    // in "." or "!"; "Exception: ledger missing" becomes "ledger missing.".
    if (why.startsWith(QLatin1String("Exception: ")))
        why.remove(0, int(qstrlen("Exception: ")));
    if (!why.isEmpty() && !why.endsWith(QLatin1Char('.')) && !why.endsWith(QLatin1Char('!')))
        why += QLatin1Char('.');
    // An empty label or company name drops that part of the sentence instead of leaving blank
    // quotes.
    const QString entry = label.isEmpty() ? QStringLiteral("An entry from your phone")
                                          : QStringLiteral("\"%1\" from your phone").arg(label);
    const QString where = companyName.isEmpty() ? QString() : QStringLiteral(" for %1").arg(companyName);
    _notifier().notify(QStringLiteral("Entry not saved in TallyPrime"),
                       QStringLiteral("%1%2 was not saved. %3").arg(entry, where, why));
}
