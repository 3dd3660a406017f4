#pragma once

#include <optional>
#include <string>
#include <string_view>

// One way to spoil the emulator's answers, set through its admin interface.
struct SimFault
{
    enum class Kind {
        Refuse,   // read the request, then close the connection without a byte
        Delay,    // wait before the status line and headers
        Reset,    // send the head and part of the body, then reset the connection
        Http500,  // answer status 500
        Latin1,   // send the answer in a single-byte code page
        Utf16,    // send the answer in UTF-16LE with a byte-order mark
        Truncate, // send the head and part of the body, then close the connection cleanly
        Slow,     // send the body in pieces of `bytes` with `milliseconds` between them
    };

    Kind kind = Kind::Http500;
    int remaining = 0;    // requests still to spoil; 0 means until cleared
    std::string match;    // spoil only requests whose body holds this text
    int milliseconds = 0; // Delay: how long to wait; Slow: the pause between pieces
    int bytes = -1;       // Reset, Truncate: body bytes sent before the cut, -1 for half; Slow: a piece

    static std::optional<Kind> kindFromName(std::string_view name);
    static std::string_view kindName(Kind kind);
};
