#pragma once

#include <QString>

#include "screens/status_card_state.h"

// What the tray icon shows of the running bridge: the status card's case
// brought down to what a glance at the taskbar needs, and the card's title
// as the tooltip.
struct TrayStatus
{
    enum class Kind { plain, working, copying, attention };

    Kind kind = Kind::plain;
    QString toolTip = QStringLiteral("Zentrik Bridge");

    static TrayStatus of(const StatusCardState& card);

    bool operator==(const TrayStatus&) const = default;
};
