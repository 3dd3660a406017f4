/*
 * Paints a step row itself rather than through child widgets. sizeHint asks for room for the disc,
 * the gap and the whole label, while minimumSizeHint asks for three letters and an ellipsis only.
 * paintEvent then elides the label to whatever width the row actually gets.
 */
#include "ui/setup_step_row.h"

#include <QPainter>

#include "ui/zk.h"
#include "ui/zk_icon.h"

namespace {
constexpr int disc = 22;
constexpr int gap = 10;
} // namespace

SetupStepRow::SetupStepRow(int number, const QString& label, State state, QWidget* parent)
    : QWidget(parent), _number(number), _label(label), _state(state)
{
    // The current step's label is semibold; both size hints and paintEvent measure with this font.
    setFont(state == State::now ? Zk::font(13, Zk::semibold) : Zk::font(13));
    setToolTip(label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SetupStepRow::sizeHint() const
{
    // For example, a label 60 pixels wide asks for 22 + 10 + 60 + 2 = 94 by 22.
    return {disc + gap + QFontMetrics(font()).horizontalAdvance(_label) + 2, disc};
}

QSize SetupStepRow::minimumSizeHint() const
{
    return {disc + gap + QFontMetrics(font()).horizontalAdvance(QStringLiteral("Abc…")), disc};
}

void SetupStepRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The disc's box is 21 pixels square, half a pixel in from the left, and centred vertically in
    // the row.
    const QRectF circle(0.5, (height() - disc) / 2.0 + 0.5, disc - 1, disc - 1);
    QFont numberFont = Zk::font(11.5, Zk::bold);
    switch (_state) {
    case State::done:
        painter.setPen(Qt::NoPen);
        painter.setBrush(Zk::doneDisc());
        painter.drawEllipse(circle);
        ZkIcon::paint(painter, circle.adjusted(5, 5, -5, -5), ZkIcon::Kind::Check, Zk::doneCheck(), 2.6);
        break;
    case State::now:
        painter.setPen(Qt::NoPen);
        painter.setBrush(Zk::accent());
        painter.drawEllipse(circle);
        painter.setPen(Zk::darkGreen());
        painter.setFont(numberFont);
        painter.drawText(circle, Qt::AlignCenter, QString::number(_number));
        break;
    case State::next:
        painter.setPen(QPen(Zk::panelMuted(), 1.2));
        painter.setBrush(Qt::NoBrush);
        // The ring is shrunk by another half pixel on each side, so that its 1.2-pixel pen stays
        // inside the box.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        numberFont.setWeight(QFont::Weight(Zk::semibold));
        painter.setFont(numberFont);
        painter.drawText(circle, Qt::AlignCenter, QString::number(_number));
        break;
    }
    painter.setFont(font());
    painter.setPen(_state == State::now ? Zk::panelText() : Zk::panelMuted());
    const int x = disc + gap;
    // The label starts 32 pixels in and is cut with an ellipsis to fit the rest of the width.
    const QString shown = QFontMetrics(font()).elidedText(_label, Qt::ElideRight, width() - x);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}
