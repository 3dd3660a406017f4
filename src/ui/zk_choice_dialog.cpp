/*
 * Builds a fixed-width picker: a bold title, a wrapped explanation, one row button per choice and
 * a right-aligned Cancel. Clicking a row stores that choice's id and accepts. Cancel rejects
 * without setting it, so chosenId stays empty unless a row was picked.
 */
#include "ui/zk_choice_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/zk.h"
#include "ui/zk_label.h"
#include "ui/zk_row_button.h"
#include "ui/zk_text_button.h"

ZkChoiceDialog::ZkChoiceDialog(const QString& title, const QString& text,
                               const QList<Dialogs::Choice>& choices, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("choiceDialog"));
    setWindowTitle(title);
    setFixedWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 16);
    column->setSpacing(8);
    auto* heading = ZkLabel::make(title, 17, Zk::text(), Zk::bold);
    column->addWidget(heading);
    auto* line = ZkLabel::make(text, 13, Zk::slate());
    line->setWordWrap(true);
    column->addWidget(line);
    column->addSpacing(6);
    int index = 0;
    for (const Dialogs::Choice& choice : choices) {
        auto* row = new ZkRowButton(ZkIcon::Kind::Shop, choice.label);
        // Rows are named choice0, choice1 and so on in list order.
        row->setObjectName(QStringLiteral("choice%1").arg(index++));
        // The id is captured by value, so each row reports its own choice.
        connect(row, &QAbstractButton::clicked, this, [this, id = choice.id] {
            _chosen = id;
            accept();
        });
        column->addWidget(row);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new ZkTextButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("choiceCancel"));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    column->addSpacing(4);
    column->addLayout(buttons);
}
