/*
 * A three-line heading: a fixed step line, then a title and a subtitle that set() may change
 * later. The subtitle goes through ZkLabel's spaced text, so subtitle() reads it back through
 * ZkLabel::plainText rather than from the label's text().
 */
#include "ui/setup_heading.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/zk.h"
#include "ui/zk_label.h"

SetupHeading::SetupHeading(int step, const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* stepLabel =
        ZkLabel::make(QStringLiteral("Step %1 of 4").arg(step), 12, Zk::accentPressed(), Zk::semibold);
    stepLabel->setObjectName(QStringLiteral("headingStep"));
    column->addWidget(stepLabel);
    _title = ZkLabel::make(title, 20, Zk::text(), Zk::bold);
    _title->setObjectName(QStringLiteral("headingTitle"));
    _title->setWordWrap(true);
    column->addWidget(_title);
    // Created empty: the set() call at the end of the constructor fills in both the title and the
    // subtitle.
    _subtitle = ZkLabel::make(QString(), 13, Zk::slate());
    _subtitle->setObjectName(QStringLiteral("headingSubtitle"));
    _subtitle->setWordWrap(true);
    column->addWidget(_subtitle);
    set(title, subtitle);
}

void SetupHeading::set(const QString& title, const QString& subtitle)
{
    _title->setText(title);
    ZkLabel::setSpacedText(_subtitle, subtitle, 1.45);
}

QString SetupHeading::title() const
{
    return _title->text();
}

QString SetupHeading::subtitle() const
{
    return ZkLabel::plainText(_subtitle);
}
