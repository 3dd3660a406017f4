#include "support/await_task.h"

#include <stdexcept>

QString TaskOutcome<void>::errorText() const
{
    return exceptionText(error);
}

QString exceptionText(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}
