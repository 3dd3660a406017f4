#pragma once

#include <QWidget>

// One step of the setup panel: a 22-pixel disc (a check when done, the
// number on the accent when current, the number in a muted ring when to
// come), a 10-pixel gap and the step's label on one line.
class SetupStepRow : public QWidget
{
    Q_OBJECT

public:
    enum class State { done, now, next };

    SetupStepRow(int number, const QString& label, State state, QWidget* parent = nullptr);

    State state() const { return _state; }
    QString label() const { return _label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _number;
    QString _label;
    State _state;
};
