#pragma once

#include <QWidget>

#include "ui/page_host.h"

// The program's window: its title and sizes, and the page host that every
// screen lives in (the one the session hooks reach).
class CorvaneApp : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize initialSize{920, 620};
    static constexpr QSize minimumWindowSize{760, 520};

    explicit CorvaneApp(const PageHost::Factory& firstScreen, QWidget* parent = nullptr);
    ~CorvaneApp() override;

    PageHost* host() const { return _host; }
    // Centred on the screen it opens on, shown and given the focus.
    void showCentred();

private:
    PageHost* _host;
};
