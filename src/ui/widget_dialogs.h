#pragma once

#include "ui/dialogs.h"

// The dialogs as real windows, each shown without a nested event loop: the
// caller's coroutine waits for the window to finish.
class WidgetDialogs : public Dialogs
{
public:
    QCoro::Task<std::optional<QString>> choose(QWidget* parent, QString title, QString text,
                                               QList<Choice> choices) override;
    QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent, QString title) override;
    QCoro::Task<bool> ask(QWidget* parent, Question question) override;
};
