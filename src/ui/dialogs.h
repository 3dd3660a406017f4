#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

class QWidget;

// Every question the program asks in a window of its own goes through
// here, so that tests answer them in advance instead of a person.
class Dialogs
{
public:
    struct Choice
    {
        QString id;
        QString label;
    };

    struct Question
    {
        QString title;
        QString text;
        QString confirmLabel;
        // Empty: the question has one answer only (a report to read).
        QString cancelLabel = QStringLiteral("Cancel");
        bool destructive = false;
        // Shown under the text in a selectable monospaced red box.
        QString detail;
    };

    virtual ~Dialogs() = default;

    // One of the choices, or nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> choose(QWidget* parent, QString title, QString text,
                                                       QList<Choice> choices) = 0;
    // A folder, or nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent, QString title) = 0;
    // Whether the user confirmed.
    virtual QCoro::Task<bool> ask(QWidget* parent, Question question) = 0;

    // The program's dialogs: the real windows unless replaced.
    static Dialogs& instance();
    // Tests hand in their own; nullptr returns to the real windows.
    static void use(Dialogs* dialogs);
};
