/*
 * Shows each dialog with open() and awaits its finished signal, so the caller's coroutine waits
 * without a nested event loop. Each dialog is made on the heap and watched through a QPointer,
 * because it may be destroyed while it is shown. Once it has finished, it is deleted later.
 * Dialogs::instance returns the WidgetDialogs unless use() handed in another.
 */
#include "ui/widget_dialogs.h"

#include <QCoroSignal>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>

#include "ui/zk_choice_dialog.h"
#include "ui/zk_question_dialog.h"

namespace {
Dialogs* chosen = nullptr;

// Shows the dialog window-modally and waits for it to finish; the dialog is
// gone afterwards. Returns the result code (Rejected when it vanished).
QCoro::Task<int> runDialog(QDialog* dialog)
{
    QPointer<QDialog> guard(dialog);
    // Deletion is left to the deleteLater below, so the dialog still exists when the caller reads
    // its answer right after the await.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (guard)
        guard->deleteLater();
    co_return result;
}
} // namespace

Dialogs& Dialogs::instance()
{
    static WidgetDialogs real;
    return chosen ? *chosen : real;
}

void Dialogs::use(Dialogs* dialogs)
{
    chosen = dialogs;
}

QCoro::Task<std::optional<QString>> WidgetDialogs::choose(QWidget* parent, QString title, QString text,
                                                          QList<Choice> choices)
{
    auto* dialog = new ZkChoiceDialog(title, text, choices, parent);
    QPointer<ZkChoiceDialog> guard(dialog);
    const int result = co_await runDialog(dialog);
    // A dialog that has vanished counts as cancelled, even if it was accepted.
    if (result != QDialog::Accepted || !guard)
        co_return std::nullopt;
    co_return guard->chosenId();
}

QCoro::Task<std::optional<QString>> WidgetDialogs::pickFolder(QWidget* parent, QString title)
{
    auto* dialog = new QFileDialog(parent, title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    QPointer<QFileDialog> guard(dialog);
    const int result = co_await runDialog(dialog);
    // Accepting with nothing selected also gives nothing; otherwise the result is the first
    // selected path.
    if (result != QDialog::Accepted || !guard || guard->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return guard->selectedFiles().first();
}

QCoro::Task<bool> WidgetDialogs::ask(QWidget* parent, Question question)
{
    auto* dialog = new ZkQuestionDialog(question, parent);
    const int result = co_await runDialog(dialog);
    co_return result == QDialog::Accepted;
}
