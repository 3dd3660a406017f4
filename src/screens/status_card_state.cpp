/*
 * Picks the status card's wording, mark and flags from the bridge's state by testing cases in a
 * fixed order and returning on the first match. The order matters: a closed TallyPrime outranks
 * any cloud state, and the relay and company checks run only once Tally answers.
 */
#include "screens/status_card_state.h"

#include "core/values/time_words.h"

StatusCardState StatusCardState::choose(const Input& in)
{
    StatusCardState card;
    // A bridge that is not ready returns with the defaults: situation startingUp and the busy
    // mark.
    if (!in.ready) {
        card.title = QStringLiteral("Starting up…");
        card.text = QStringLiteral("Connecting to TallyPrime and Zentrik.");
        return card;
    }
    if (!in.tallyConnected) {
        card.situation = Situation::tallyClosed;
        card.mark = ZkMark::warn;
        card.warning = true;
        card.checkAgain = true;
        card.title = QStringLiteral("TallyPrime is closed");
        card.text =
            QStringLiteral("Open TallyPrime on this PC — we reconnect by ourselves. Until then your phone "
                           "shows the last copy");
        // With a known newest sync time, its age goes in before the closing clause; without one,
        // the sentence continues without it.
        if (in.newest)
            card.text +=
                QStringLiteral(" (synced ") + TimeWords::ago(*in.newest, in.now) + QStringLiteral(")");
        card.text += QStringLiteral(", and entries made on the phone wait safely.");
        return card;
    }
    // Copying needs the relay, at least one active company and a first sync still running; for
    // example, 1 of 3 synced gives "1 of 3 companies done."
    if (in.relayConnected && in.activeCount > 0 && in.firstSyncRunning) {
        card.situation = Situation::copying;
        card.mark = ZkMark::busy;
        card.title = QStringLiteral("Copying your books");
        card.text =
            QStringLiteral("Keep TallyPrime open. You can minimise this window — it keeps going. %1 of %2 "
                           "companies done.")
                .arg(in.activeEverSynced)
                .arg(in.activeCount);
        card.showProgress = true;
        card.progress = in.progress;
        return card;
    }
    if (in.relayConnected && in.activeCount > 0) {
        card.situation = Situation::working;
        card.mark = ZkMark::ok;
        card.title = QStringLiteral("Everything is working");
        card.text = QStringLiteral("Your Tally books are reaching your phone and ") + in.webSiteName +
                    QStringLiteral(".");
        if (in.newest)
            card.text +=
                QStringLiteral(" Last synced ") + TimeWords::ago(*in.newest, in.now) + QStringLiteral(".");
        return card;
    }
    // Reached with the relay up and no active company.
    if (in.relayConnected) {
        card.situation = Situation::noCompany;
        card.mark = ZkMark::wait;
        card.title = QStringLiteral("No company is syncing");
        card.text =
            QStringLiteral("Nothing from this PC is being sent to Zentrik. Turn on a company below to see it "
                           "on your phone.");
        return card;
    }
    // The only case left: TallyPrime answers but the relay is down, whatever the company counts.
    card.situation = Situation::cloudUnreachable;
    card.mark = ZkMark::warn;
    card.warning = true;
    card.title = QStringLiteral("Can't reach Zentrik");
    card.text =
        QStringLiteral("Check this PC's internet. Your books stay safe in TallyPrime and are sent as soon as "
                       "the connection is back.");
    return card;
}
