#pragma once

#include <QString>
#include <exception>

// The text form of a caught failure as the log shows it: "ApiException[N]:
// ..." for cloud calls, "Exception: ..." for everything else.
class ExceptionText
{
public:
    static QString of(const std::exception_ptr& error);
};
