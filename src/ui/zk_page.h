#pragma once

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

// The frame of the pages after setup: a dark bar across the top and the
// page's cards in a column below it, centred, at most so wide, scrollable.
class ZkPage
{
public:
    ZkPage() = delete;

    struct Parts
    {
        QHBoxLayout* bar;
        QVBoxLayout* column;
    };

    // Lays `page` out; the caller fills the bar's row and the column.
    static Parts build(QWidget* page, int barHeight, int maxWidth = 860);
};
