#pragma once

#include <functional>

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class ZkButton;

// Two quick fixes and the activity log, with ways to hand the log to
// support. The fixes run in the home screen; this page only asks for them.
class TroubleshootScreen : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<bool(const QString&)> isSyncing;
        std::function<QCoro::Task<void>()> lookAgain;
        std::function<void(const QString&)> fullResync;
    };

    TroubleshootScreen(const QString& pcName, const QStringList& companyNames, Actions actions,
                       QWidget* parent = nullptr);

    // Whether a log line is shown in amber (letter case counts).
    static bool isWarningLine(const QString& line);

    QCoro::Task<void> lookAgain();
    QCoro::Task<void> copyAgain();

private:
    void _showLines(const QStringList& lines);
    void _toast(const QString& text);

    Actions _actions;
    QString _selected;
    bool _looking = false;
    ZkButton* _lookButton;
    QComboBox* _companies = nullptr;
    QListWidget* _log;
};
