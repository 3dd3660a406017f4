#pragma once

#include <QWidget>

#include "ui/zk_mark.h"

class ZkSpinner;

// A check on a pale green disc (ok), an exclamation on a pale amber disc
// (warn), an empty grey ring (wait) or an accent spinner (busy).
class ZkStatusIcon : public QWidget
{
    Q_OBJECT

public:
    explicit ZkStatusIcon(ZkMark mark = ZkMark::wait, int size = 22, QWidget* parent = nullptr);

    void setMark(ZkMark mark);
    ZkMark mark() const { return _mark; }

    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ZkMark _mark;
    int _size;
    ZkSpinner* _spinner;
};
