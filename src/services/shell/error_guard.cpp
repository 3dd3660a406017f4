#include "services/shell/error_guard.h"

#include <cstdio>

#include "core/base/failure_text.h"
#include "services/shell/file_logger.h"

void ErrorGuard::report(std::exception_ptr failure)
{
    reportText(FailureText::of(failure));
}

void ErrorGuard::reportText(const QString& error)
{
    // C++ keeps no stack trace with an exception, so there is no trace entry
    // to log after the error's own line.
    try {
        if (FileLogger* logger = FileLogger::instance())
            logger->log(QStringLiteral("UNCAUGHT: ") + error);
    } catch (...) {
    }
    std::fprintf(stdout, "UNCAUGHT ERROR: %s\n", error.toUtf8().constData());
    std::fflush(stdout);
}
