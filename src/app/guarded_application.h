#pragma once

#include <QApplication>

// The application whose event delivery is guarded: an exception thrown by
// any event handler is logged and the program goes on.
class GuardedApplication : public QApplication
{
    Q_OBJECT

public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
