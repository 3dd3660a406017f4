#pragma once

#include <QFrame>

class QLabel;

// A full-width pale red box with a red border: an error icon and the
// message in red.
class ZkError : public QFrame
{
    Q_OBJECT

public:
    explicit ZkError(const QString& message = {}, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _text;
};
