#pragma once

#include <QString>

// Tells the user of something the running bridge met while they may not be
// looking at its window. Without a tray icon the note goes to the window's
// toast; the program hands in its tray icon, which also shows it on the
// desktop, and tests hand in their own.
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;

    // A short title, and a text that reads on its own (the toast shows the
    // text alone).
    virtual void notify(const QString& title, const QString& text);

    static DesktopNotifier& instance();
    // nullptr returns to the window's toast.
    static void use(DesktopNotifier* notifier);
};
