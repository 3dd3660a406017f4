#pragma once

#include <functional>

#include <QPointer>
#include <QStackedWidget>

// The window's stack of pages. Pages are built through a factory, so that a
// page that throws while it is built shows the error panel in its place
// instead of taking the program down. The one host of the main window is
// reachable from anywhere through root(), for the session hooks.
class PageHost : public QStackedWidget
{
    Q_OBJECT

public:
    using Factory = std::function<QWidget*()>;

    explicit PageHost(QWidget* parent = nullptr);
    ~PageHost() override;

    // The main window's host, or nothing before the window is built.
    static PageHost* root();
    void makeRoot();

    void push(const Factory& factory);
    // The top page gives way to the new one (Back would not return to it).
    void replaceTop(const Factory& factory);
    // The new page becomes the only one.
    void replaceAll(const Factory& factory);
    bool pop();

    QWidget* top() const { return currentWidget(); }
    // The host that shows this page, if any.
    static PageHost* of(QWidget* page);

    // What a page that failed to build becomes.
    static QWidget* errorPanel(const QString& error);

signals:
    void pageShown(QWidget* page);

private:
    QWidget* _build(const Factory& factory);
    void _discard(QWidget* page);

    static inline QPointer<PageHost> _root;
};
