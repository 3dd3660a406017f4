#pragma once

#include <QWidget>

class QLabel;

// "Step n of 4", the step's title and its subtitle.
class SetupHeading : public QWidget
{
    Q_OBJECT

public:
    SetupHeading(int step, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    void set(const QString& title, const QString& subtitle);
    QString title() const;
    QString subtitle() const;

private:
    QLabel* _title;
    QLabel* _subtitle;
};
