#include "screens/status_card.h"

#include <QBoxLayout>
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

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(_syncAll);
    buttons->addWidget(_checkAgain);
    buttons->addStretch(1);

    _layout = new QBoxLayout(QBoxLayout::LeftToRight);
    _layout->setSpacing(16);
    auto* iconColumn = new QVBoxLayout;
    iconColumn->addWidget(_icon);
    iconColumn->addStretch(1);
    _layout->addLayout(iconColumn);
    _layout->addLayout(words, 1);
    _layout->addLayout(buttons);
    _card->body()->addLayout(_layout);
}

QString StatusCard::title() const
{
    return _title->text();
}

void StatusCard::show(const StatusCardState& state, bool ready, bool tallyConnected, bool relayConnected)
{
    _icon->setMark(state.mark);
    _title->setText(state.title);
    ZkLabel::setColor(_title, state.warning ? Zk::amberDark() : Zk::text());
    ZkLabel::setSpacedText(_text, state.text, 1.45);
    ZkLabel::setColor(_text, state.warning ? Zk::amberDark() : Zk::slate());
    _card->setFill(state.warning ? Zk::amberPale() : Zk::surface());
    _card->setBorderColor(state.warning ? Zk::amber() : Zk::line());
    _progress->setVisible(state.showProgress);
    _progress->setValue(state.progress);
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
    // Narrow: mark and button share a row above the text.
    _layout->setDirection(event->size().width() >= 560 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    QWidget::resizeEvent(event);
}
