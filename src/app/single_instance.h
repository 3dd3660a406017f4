#pragma once

#include <QLocalServer>
#include <QObject>

// One program per user: the first start listens on a local socket named for
// the user; a later start finds it, asks it to show its window, and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // The socket's name for this user (tests pass their own).
    static QString defaultName();

    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);

    // True when this process is the first; false after asking the first
    // one to show itself.
    bool claim();
    // Asks the running program to quit, as its tray menu's Quit does (an
    // installer replacing it, a test); false when none answers.
    static bool askToQuit(const QString& name = defaultName());

signals:
    void raiseRequested();
    void quitRequested();

private:
    QString _name;
    QLocalServer _server;
};
