#include "app/guarded_application.h"

#include "services/shell/error_guard.h"

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorGuard::report(std::current_exception());
        return false;
    }
}
