#pragma once

#include <QStringList>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QScrollArea;
class SetupStepRow;

// The frame of the four setup screens: a dark panel with the brand and the
// four steps (on the left from 720 pixels of width, across the top below
// that), and the step's own content centred beside or under it, at most 440
// wide and scrollable.
class SetupFrame : public QWidget
{
    Q_OBJECT

public:
    static constexpr int wideFrom = 720;
    static constexpr int panelWidth = 248;
    static constexpr int contentWidth = 440;

    static QStringList stepNames();

    SetupFrame(int step, const QStringList& doneLabels, QWidget* child, const QString& footer = {},
               QWidget* parent = nullptr);

    bool isWide() const { return _wide; }
    QWidget* child() const { return _child; }
    // The label each step shows (defaults or the done labels given).
    static QString labelOf(int number, int step, const QStringList& doneLabels);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _layOut(bool wide);

    QWidget* _panel;
    QBoxLayout* _outer;
    QBoxLayout* _steps;
    QLabel* _footer = nullptr;
    QWidget* _gapAfterBrand;
    QWidget* _child;
    QScrollArea* _scroll;
    bool _wide = true;
};
