#include "app/tray_status.h"

#include <algorithm>

TrayStatus TrayStatus::of(const StatusCardState& card)
{
    using Situation = StatusCardState::Situation;
    TrayStatus status;
    status.toolTip = QStringLiteral("Zentrik Bridge — ") + card.title;
    switch (card.situation) {
    case Situation::startingUp:
        status.kind = Kind::plain;
        break;
    case Situation::working:
        status.kind = Kind::working;
        break;
    case Situation::copying:
        status.kind = Kind::copying;
        status.toolTip += QStringLiteral(" (%1%)").arg(int(std::clamp(card.progress, 0.0, 1.0) * 100));
        break;
    // Nothing of this PC reaches the phone until the owner turns a company
    // on: as worth a look as a closed TallyPrime.
    case Situation::noCompany:
    case Situation::tallyClosed:
    case Situation::cloudUnreachable:
        status.kind = Kind::attention;
        break;
    }
    return status;
}
