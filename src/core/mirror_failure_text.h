#pragma once

#include <QString>
#include <exception>

// The text a mirror logs for a failure it caught: the text form of the
// program's own exceptions ("Exception: ...", "ApiException[N]: ..."), the
// description of any other.
class MirrorFailureText
{
public:
    static QString of(const std::exception_ptr& error);
};
