#pragma once

#include <QWidget>

// An 18-pixel tick box: ticked (accent with a white check), empty (grey
// outline) or mixed (accent with a dash). It only shows a state; the row
// that holds it takes the presses.
class ZkTickBox : public QWidget
{
    Q_OBJECT

public:
    explicit ZkTickBox(QWidget* parent = nullptr);

    void setState(Qt::CheckState state);
    Qt::CheckState state() const { return _state; }

    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::CheckState _state = Qt::Unchecked;
};
