#pragma once

#include <QStringList>

#include "ui/dialogs.h"

// Dialogs answered in advance: each question is recorded and takes the
// answer set for its kind (nothing set: cancelled / no).
class ScriptedDialogs : public Dialogs
{
public:
    struct Asked
    {
        QString title;
        QString text;
        QList<Choice> choices;
    };

    std::optional<QString> choice;
    std::optional<QString> folder;
    bool confirm = false;
    QList<Asked> asked;

    QCoro::Task<std::optional<QString>> choose(QWidget*, QString title, QString text,
                                               QList<Choice> choices) override
    {
        asked.append({title, text, choices});
        const std::optional<QString> answer = choice;
        co_return answer;
    }

    QCoro::Task<std::optional<QString>> pickFolder(QWidget*, QString title) override
    {
        asked.append({title, {}, {}});
        const std::optional<QString> answer = folder;
        co_return answer;
    }

    QCoro::Task<bool> ask(QWidget*, Question question) override
    {
        asked.append({question.title, question.text, {}});
        co_return confirm;
    }
};
