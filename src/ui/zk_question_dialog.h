#pragma once

#include <QDialog>

#include "ui/dialogs.h"

// A question with two answers: the title, the text, a button that goes on
// (red when it destroys something) and one that does not.
class ZkQuestionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ZkQuestionDialog(const Dialogs::Question& question, QWidget* parent = nullptr);
};
