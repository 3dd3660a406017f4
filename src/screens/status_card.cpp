/*
 * Lays out the home status card as a grid of three sub-layouts: the status mark, the column of
 * title, text, progress and connection dots, and the action buttons. The arrangement changes when
 * the width crosses 560 pixels. show paints a StatusCardState plus the connection flags, setting
 * the colours, whether the progress bar and dots are visible, and which of the two buttons
 * appears. The sub-layouts are kept as members so _place can detach them and add them again
 * without rebuilding any widget.
 */
#include "screens/status_card.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>

#include "ui/zk.h"
#include "ui/zk_button.h"
#include "ui/zk_card.h"
#include "ui/zk_dot_label.h"
#include "ui/zk_label.h"
#include "ui/zk_progress.h"
#include "ui/zk_status_icon.h"

StatusCard::StatusCard(QWidget* parent)
    : QWidget(parent), _card(new ZkCard(20)), _icon(new ZkStatusIcon(ZkMark::busy, 28)),
      _title(ZkLabel::make(QString(), 16, Zk::text(), Zk::bold)),
      _text(ZkLabel::make(QString(), 13, Zk::slate())), _progress(new ZkProgress(0.0, 6)),
      _tallyDot(new ZkDotLabel), _relayDot(new ZkDotLabel),
      _syncAll(new ZkButton(QStringLiteral("Sync all now"))),
      _checkAgain(new ZkButton(QStringLiteral("Check again")))
{
    setObjectName(QStringLiteral("statusCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_card);
    _title->setObjectName(QStringLiteral("statusTitle"));
    _text->setObjectName(QStringLiteral("statusText"));
    _text->setWordWrap(true);
    _progress->setObjectName(QStringLiteral("statusProgress"));
    _tallyDot->setObjectName(QStringLiteral("tallyDot"));
    _relayDot->setObjectName(QStringLiteral("relayDot"));
    _syncAll->setObjectName(QStringLiteral("syncAllButton"));
    _syncAll->setIcon(ZkIcon::Kind::Sync);
    _checkAgain->setObjectName(QStringLiteral("checkAgainButton"));
    _checkAgain->setIcon(ZkIcon::Kind::Refresh);
    _checkAgain->setColor(Zk::amber());

    auto* words = new QVBoxLayout;
    words->setSpacing(6);
    words->addWidget(_title);
    words->addWidget(_text);
    words->addWidget(_progress);
    auto* dots = new QHBoxLayout;
    dots->setSpacing(16);
    dots->addWidget(_tallyDot);
    dots->addWidget(_relayDot);
    dots->addStretch(1);
    words->addSpacing(2);
    words->addLayout(dots);

    // Both buttons sit in one column; show makes exactly one of them visible through
    // state.checkAgain.
    _buttons = new QVBoxLayout;
    _buttons->addWidget(_syncAll);
    _buttons->addWidget(_checkAgain);
    _buttons->addStretch(1);

    _iconColumn = new QVBoxLayout;
    _iconColumn->addWidget(_icon);
    _iconColumn->addStretch(1);
    _words = words;
    _grid = new QGridLayout;
    _grid->setHorizontalSpacing(16);
    _grid->setVerticalSpacing(12);
    _card->body()->addLayout(_grid);
    // The first placement is wide, matching _wide's initial value; resizeEvent corrects it once a
    // real width is known.
    _place(true);
}

// Takes all three sub-layouts out of the grid before adding them back in the new arrangement, so
// no layout is held in two cells.
void StatusCard::_place(bool wide)
{
    for (QLayout* part : {static_cast<QLayout*>(_iconColumn), static_cast<QLayout*>(_words),
                          static_cast<QLayout*>(_buttons)}) {
        _grid->removeItem(part);
        // A layout that still has a parent is not taken in again.
        part->setParent(nullptr);
    }
    // Wide: mark, text, button side by side. Narrow: mark and button share
    // a row above the text, which then has the card's whole width.
    _grid->addLayout(_iconColumn, 0, 0);
    _grid->addLayout(_buttons, 0, 2);
    if (wide)
        _grid->addLayout(_words, 0, 1);
    else
        _grid->addLayout(_words, 1, 0, 1, 3);
    // Column 1 takes the spare width in both arrangements; in the narrow one its empty first-row
    // cell pushes the buttons to the right edge.
    _grid->setColumnStretch(1, 1);
    _wide = wide;
}

QString StatusCard::title() const
{
    return _title->text();
}

void StatusCard::show(const StatusCardState& state, bool ready, bool tallyConnected, bool relayConnected)
{
    _icon->setMark(state.mark);
    _title->setText(state.title);
    // A warning state switches the title, text, fill and border to the amber palette together.
    ZkLabel::setColor(_title, state.warning ? Zk::amberDark() : Zk::text());
    ZkLabel::setSpacedText(_text, state.text, 1.45);
    ZkLabel::setColor(_text, state.warning ? Zk::amberDark() : Zk::slate());
    _card->setFill(state.warning ? Zk::amberPale() : Zk::surface());
    _card->setBorderColor(state.warning ? Zk::amber() : Zk::line());
    _progress->setVisible(state.showProgress);
    _progress->setValue(state.progress);
    // The connection labels stay hidden until the bridge is ready, though their text and colours
    // are set either way.
    _tallyDot->setVisible(ready);
    _relayDot->setVisible(ready);
    _tallyDot->set(tallyConnected ? QStringLiteral("TallyPrime open")
                                  : QStringLiteral("TallyPrime not answering"),
                   tallyConnected ? Zk::accent() : Zk::amber(), Zk::slate());
    _relayDot->set(relayConnected ? QStringLiteral("Live updates on") : QStringLiteral("Live updates off"),
                   relayConnected ? Zk::accent() : Zk::amber(), Zk::slate());
    _syncAll->setVisible(!state.checkAgain);
    _checkAgain->setVisible(state.checkAgain);
}

void StatusCard::resizeEvent(QResizeEvent* event)
{
    // Only crossing 560 pixels places the layouts again: going from 600 to 580 keeps the wide
    // grid, while going from 580 to 540 moves the text to a second row that spans all three
    // columns.
    const bool wide = event->size().width() >= 560;
    if (wide != _wide)
        _place(wide);
    QWidget::resizeEvent(event);
}
