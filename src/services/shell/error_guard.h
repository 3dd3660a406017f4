#pragma once

#include <exception>

#include <QString>

// The last stop of a failure nothing else caught (an event handler that
// threw, a task started without waiting): it is logged and the program
// goes on.
class ErrorGuard
{
public:
    ErrorGuard() = delete;

    static void report(std::exception_ptr failure);
    static void reportText(const QString& error);
};
