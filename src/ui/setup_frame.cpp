/*
 * Builds the frame of the setup screens once and afterwards only rearranges it. The constructor
 * puts a dark panel beside a scroll area: the panel holds the brand, a spacer, four step rows and
 * an optional footer, and the scroll area centres the step's child. resizeEvent switches layouts
 * whenever the width crosses wideFrom. The wide layout puts the panel on the left with the steps
 * in a column; the narrow one puts it across the top with the steps in a row and hides the footer.
 */
#include "ui/setup_frame.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>

#include "ui/setup_step_row.h"
#include "ui/zk.h"
#include "ui/zk_brand.h"
#include "ui/zk_label.h"

QStringList SetupFrame::stepNames()
{
    return {QStringLiteral("Sign in"), QStringLiteral("Find TallyPrime"), QStringLiteral("Your companies"),
            QStringLiteral("First sync")};
}

QString SetupFrame::labelOf(int number, int step, const QStringList& doneLabels)
{
    // A done step shows its done label when one was given; otherwise it shows the default name.
    // For example, with step 3 and labels {"a"}, step 1 shows "a" and step 2 shows "Find
    // TallyPrime". A number outside 1 to 4 gets an empty label from value().
    if (number < step && number - 1 < doneLabels.size())
        return doneLabels.at(number - 1);
    return stepNames().value(number - 1);
}

SetupFrame::SetupFrame(int step, const QStringList& doneLabels, QWidget* child, const QString& footer,
                       QWidget* parent)
    : QWidget(parent), _child(child)
{
    _outer = new QBoxLayout(QBoxLayout::LeftToRight, this);
    _outer->setContentsMargins(0, 0, 0, 0);
    _outer->setSpacing(0);

    _panel = new QWidget;
    _panel->setObjectName(QStringLiteral("setupPanel"));
    _panel->setAutoFillBackground(true);
    QPalette dark = _panel->palette();
    dark.setColor(QPalette::Window, Zk::darkGreen());
    _panel->setPalette(dark);
    auto* panelColumn = new QVBoxLayout(_panel);
    panelColumn->setContentsMargins(24, 24, 24, 24);
    panelColumn->setSpacing(0);
    panelColumn->addWidget(new ZkBrand(28));
    _gapAfterBrand = new QWidget;
    panelColumn->addWidget(_gapAfterBrand);
    _steps = new QBoxLayout(QBoxLayout::TopToBottom);
    _steps->setSpacing(12);
    for (int number = 1; number <= 4; ++number) {
        // Steps before step are done, step itself is current and later steps are to come; a step
        // of 0 or above 4 leaves no step current.
        const auto state = number < step    ? SetupStepRow::State::done
                           : number == step ? SetupStepRow::State::now
                                            : SetupStepRow::State::next;
        auto* row = new SetupStepRow(number, labelOf(number, step, doneLabels), state);
        row->setObjectName(QStringLiteral("stepRow%1").arg(number));
        _steps->addWidget(row);
    }
    panelColumn->addLayout(_steps);
    panelColumn->addStretch(1);
    if (!footer.isEmpty()) {
        _footer = ZkLabel::make(QString(), 12, Zk::panelMuted());
        _footer->setObjectName(QStringLiteral("setupFooter"));
        _footer->setWordWrap(true);
        ZkLabel::setSpacedText(_footer, footer, 1.45);
        panelColumn->addWidget(_footer);
    }
    _outer->addWidget(_panel);

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("setupScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("scrollBody"));
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(24, 32, 24, 32);
    bodyRow->addStretch(1);
    auto* column = new QVBoxLayout;
    column->addStretch(1);
    // The child is capped at contentWidth and centred by the stretches on both sides. The 1:2
    // vertical stretches set it a little above the middle when there is room to spare.
    child->setMaximumWidth(contentWidth);
    child->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column->addWidget(child);
    column->addStretch(2);
    bodyRow->addLayout(column, 100);
    bodyRow->addStretch(1);
    _scroll->setWidget(body);
    _outer->addWidget(_scroll, 1);

    // _wide starts true, so this first pass sets the wide layout explicitly; after it, resizeEvent
    // relays out only when the width crosses wideFrom.
    _layOut(true);
}

void SetupFrame::_layOut(bool wide)
{
    _wide = wide;
    _outer->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _steps->setDirection(wide ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    _steps->setSpacing(wide ? 12 : 16);
    if (wide) {
        _panel->setFixedWidth(panelWidth);
        _panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        _panel->layout()->setContentsMargins(24, 28, 24, 24);
    } else {
        // setFixedWidth in the wide layout set both the minimum and the maximum width, so both are
        // undone here.
        _panel->setMinimumWidth(0);
        _panel->setMaximumWidth(QWIDGETSIZE_MAX);
        _panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        _panel->layout()->setContentsMargins(24, 16, 24, 16);
    }
    _gapAfterBrand->setFixedHeight(wide ? 32 : 16);
    if (_footer)
        _footer->setVisible(wide);
}

void SetupFrame::resizeEvent(QResizeEvent* event)
{
    // For example, a width of 719 pixels is narrow and 720 is wide; comparing with _wide keeps an
    // ordinary resize from relaying out.
    const bool wide = event->size().width() >= wideFrom;
    if (wide != _wide)
        _layOut(wide);
    QWidget::resizeEvent(event);
}
