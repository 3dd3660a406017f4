/*
 * Keeps a stack of page widgets whose top one is shown. push, replaceTop and replaceAll build the
 * new page through _build, which turns an empty or throwing factory into an error panel, then show
 * it and emit pageShown. pop discards the top page and shows the one beneath. Discarded pages are
 * removed, hidden and deleted later, so a page whose code is still running survives the current
 * event.
 */
#include "ui/page_host.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/base/failure_text.h"
#include "ui/zk.h"
#include "ui/zk_label.h"

PageHost::PageHost(QWidget* parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("pageHost"));
}

PageHost::~PageHost() = default;

PageHost* PageHost::root()
{
    // _root is a QPointer, so this is null once the root host is destroyed, as well as before
    // makeRoot is called.
    return _root.data();
}

void PageHost::makeRoot()
{
    _root = this;
}

PageHost* PageHost::of(QWidget* page)
{
    // The walk starts at the page's parent, so a PageHost passed as page finds the host around it,
    // not itself.
    for (QWidget* at = page ? page->parentWidget() : nullptr; at; at = at->parentWidget())
        if (auto* host = qobject_cast<PageHost*>(at))
            return host;
    return nullptr;
}

QWidget* PageHost::errorPanel(const QString& error)
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pageErrorPanel"));
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Zk::redPale());
    panel->setPalette(palette);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    auto* text =
        ZkLabel::make(QStringLiteral("Something on this screen failed to show. Please send the log file "
                                     "(Troubleshoot › Open log file) to Zentrik support.\n\n") +
                          error,
                      12, Zk::redDark());
    text->setObjectName(QStringLiteral("pageErrorText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    column->addStretch(1);
    return panel;
}

QWidget* PageHost::_build(const Factory& factory)
{
    try {
        QWidget* page = factory();
        if (page)
            return page;
        return errorPanel(QStringLiteral("The page was empty."));
    } catch (...) {
        return errorPanel(FailureText::of(std::current_exception()));
    }
}

void PageHost::_discard(QWidget* page)
{
    removeWidget(page);
    page->hide();
    page->deleteLater();
}

void PageHost::push(const Factory& factory)
{
    QWidget* page = _build(factory);
    setCurrentIndex(addWidget(page));
    emit pageShown(page);
}

void PageHost::replaceTop(const Factory& factory)
{
    // The old top is read before the push and discarded only after the new page is current, so the
    // host never has no page shown in between.
    QWidget* old = currentWidget();
    push(factory);
    if (old)
        _discard(old);
}

void PageHost::replaceAll(const Factory& factory)
{
    // The new page is built before any old page is removed; the old pages then go from the top
    // down.
    QWidget* page = _build(factory);
    while (count() > 0)
        _discard(widget(count() - 1));
    setCurrentIndex(addWidget(page));
    emit pageShown(page);
}

bool PageHost::pop()
{
    // The last page is never popped: with one page or none, this returns false and changes
    // nothing.
    if (count() < 2)
        return false;
    _discard(currentWidget());
    setCurrentIndex(count() - 1);
    emit pageShown(currentWidget());
    return true;
}
