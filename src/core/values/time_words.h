#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

// How the home screen says when something happened: "just now", "12 min
// ago", "at 10:05", "on 5/3 at 10:05"; and how it reads the cloud's times.
class TimeWords
{
public:
    TimeWords() = delete;

    static QString ago(const QDateTime& at, const QDateTime& now);
    // The first character upper-cased ("At 10:05").
    static QString capitalised(const QString& text);
    // A cloud time ("2024-04-01 10:15:00", UTC) as local time; nothing for
    // an empty text, the year 1970 or a text that does not read.
    static std::optional<QDateTime> cloudTime(const QString& text);
};
