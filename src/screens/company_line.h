#pragma once

#include <QAbstractButton>

class QLabel;
class ZkElidedLabel;
class ZkTickBox;

// One row of the company list: a tick box, the company's name and, when
// the cloud already has it from this PC, "Already on Zentrik". The "All
// companies" row is the same with a tinted background and smaller text.
class CompanyLine : public QAbstractButton
{
    Q_OBJECT

public:
    CompanyLine(const QString& name, bool allRow, bool lineAbove, QWidget* parent = nullptr);

    void setState(Qt::CheckState state);
    Qt::CheckState state() const;
    void setAlreadySynced(bool synced);
    bool alreadySynced() const;
    QString name() const { return _name; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString _name;
    bool _allRow;
    bool _lineAbove;
    bool _hover = false;
    ZkTickBox* _box;
    ZkElidedLabel* _label;
    QLabel* _note;
};
