#pragma once

#include "services/addon/folder_picker.h"

// The add-on manager's folder question, asked through the program's
// dialogs over the active window.
class DialogFolderPicker : public FolderPicker
{
public:
    QCoro::Task<std::optional<QString>> pick(QString title) override;
};
