/*
 * The default notifier shows only the text, as a six-second toast over the root page host's
 * window, and does nothing before that host exists; use() swaps in another notifier.
 */
#include "ui/desktop_notifier.h"

#include <chrono>

#include "ui/page_host.h"
#include "ui/zk_toast.h"

namespace {
DesktopNotifier* chosen = nullptr;
} // namespace

void DesktopNotifier::notify(const QString&, const QString& text)
{
    if (PageHost* host = PageHost::root())
        ZkToast::show(host->window(), text, std::chrono::seconds(6));
}

DesktopNotifier& DesktopNotifier::instance()
{
    static DesktopNotifier toastOnly;
    return chosen ? *chosen : toastOnly;
}

void DesktopNotifier::use(DesktopNotifier* notifier)
{
    chosen = notifier;
}
