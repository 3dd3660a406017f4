#pragma once

#include <QWidget>

// One quick fix: its title and what it is for, with its control beside it
// (or under it when the page is narrow); a thin line above unless first.
class FixRow : public QWidget
{
    Q_OBJECT

public:
    FixRow(const QString& title, const QString& description, QWidget* control, bool first,
           QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _first;
};
