/*
 * Lays out a 420-wide question dialog from a Dialogs::Question. It shows the title, the spaced
 * body text, an optional detail block in red monospace on a pale red fill, and a right-aligned row
 * of buttons. Confirm accepts the dialog and cancel rejects it.
 */
#include "ui/zk_question_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/zk.h"
#include "ui/zk_button.h"
#include "ui/zk_label.h"

ZkQuestionDialog::ZkQuestionDialog(const Dialogs::Question& question, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("questionDialog"));
    setWindowTitle(question.title);
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(10);
    column->addWidget(ZkLabel::make(question.title, 17, Zk::text(), Zk::bold));
    // The label is made empty and then filled by setSpacedText, which switches it to rich text and
    // keeps question.text readable through ZkLabel::plainText.
    auto* text = ZkLabel::make(QString(), 13, Zk::slate());
    text->setWordWrap(true);
    ZkLabel::setSpacedText(text, question.text, 1.45);
    column->addWidget(text);
    // The detail block appears only when there is detail text. It is mouse-selectable so its text
    // can be copied.
    if (!question.detail.isEmpty()) {
        auto* detail = ZkLabel::make(question.detail, 11.5, Zk::red());
        detail->setObjectName(QStringLiteral("questionDetail"));
        detail->setFont(Zk::monoFont(11.5));
        detail->setWordWrap(true);
        detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        detail->setAutoFillBackground(true);
        QPalette palette = detail->palette();
        palette.setColor(QPalette::Window, Zk::redPale());
        detail->setPalette(palette);
        detail->setContentsMargins(10, 8, 10, 8);
        column->addWidget(detail);
    }
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // With an empty cancelLabel only the confirm button is shown. Closing the window or pressing
    // Escape still rejects the dialog through QDialog.
    if (!question.cancelLabel.isEmpty()) {
        auto* cancel = new ZkButton(question.cancelLabel, ZkButton::Style::Outlined);
        cancel->setObjectName(QStringLiteral("questionCancel"));
        connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
        buttons->addWidget(cancel);
    }
    auto* confirm = new ZkButton(question.confirmLabel);
    confirm->setObjectName(QStringLiteral("questionConfirm"));
    // A destructive question recolours the confirm button red; otherwise it keeps the button's own
    // colour.
    if (question.destructive)
        confirm->setColor(Zk::red());
    connect(confirm, &QAbstractButton::clicked, this, &QDialog::accept);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
}
