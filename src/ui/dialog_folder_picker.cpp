/*
 * Asks the program's Dialogs for a folder, parented to whichever window is active at that moment.
 */
#include "ui/dialog_folder_picker.h"

#include <QApplication>

#include "ui/dialogs.h"

QCoro::Task<std::optional<QString>> DialogFolderPicker::pick(QString title)
{
    QWidget* parent = QApplication::activeWindow();
    co_return co_await Dialogs::instance().pickFolder(parent, std::move(title));
}
