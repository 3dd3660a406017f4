#pragma once

#include <QDialog>

#include "ui/dialogs.h"

// A short list to pick one entry from: a title, a line of explanation, one
// row per choice and Cancel.
class ZkChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    ZkChoiceDialog(const QString& title, const QString& text, const QList<Dialogs::Choice>& choices,
                   QWidget* parent = nullptr);

    QString chosenId() const { return _chosen; }

private:
    QString _chosen;
};
