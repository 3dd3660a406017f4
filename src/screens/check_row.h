#pragma once

#include <QStringList>
#include <QWidget>

#include "ui/zk_mark.h"

class QLabel;
class QVBoxLayout;
class ZkStatusIcon;

// One line of the Tally check: a status mark, the title, a detail, the
// numbered steps to take and an action. A warning line has a pale amber
// background and an amber line above it; others a thin grey line, the first
// none.
class CheckRow : public QWidget
{
    Q_OBJECT

public:
    CheckRow(const QString& title, bool first, QWidget* action = nullptr, QWidget* parent = nullptr);

    void set(ZkMark mark, const QString& detail, const QStringList& steps, bool showAction);

    ZkMark mark() const;
    QString detail() const;
    QStringList steps() const { return _steps; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _first;
    ZkStatusIcon* _icon;
    QLabel* _detail;
    QLabel* _stepsLabel;
    QWidget* _action;
    QStringList _steps;
};
