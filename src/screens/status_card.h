#pragma once

#include <QWidget>

#include "screens/status_card_state.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class ZkButton;
class ZkCard;
class ZkDotLabel;
class ZkProgress;
class ZkStatusIcon;

// The home screen's first card: the bridge's state in a sentence, the two
// connection labels and the one action that fits ("Sync all now" or
// "Check again").
class StatusCard : public QWidget
{
    Q_OBJECT

public:
    explicit StatusCard(QWidget* parent = nullptr);

    void show(const StatusCardState& state, bool ready, bool tallyConnected, bool relayConnected);
    ZkButton* syncAllButton() const { return _syncAll; }
    ZkButton* checkAgainButton() const { return _checkAgain; }
    QString title() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _place(bool wide);

    ZkCard* _card;
    QGridLayout* _grid;
    QBoxLayout* _iconColumn;
    QBoxLayout* _words;
    QBoxLayout* _buttons;
    bool _wide = true;
    ZkStatusIcon* _icon;
    QLabel* _title;
    QLabel* _text;
    ZkProgress* _progress;
    ZkDotLabel* _tallyDot;
    ZkDotLabel* _relayDot;
    ZkButton* _syncAll;
    ZkButton* _checkAgain;
};
