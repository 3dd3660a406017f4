#pragma once

#include <chrono>

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;
class QPropertyAnimation;

// The floating note over the bottom of a window (a snack bar): slides in,
// stays for its time, goes. A new note replaces the one shown.
class ZkToast : public QWidget
{
    Q_OBJECT

public:
    // The one toast of this window, created on first use.
    static ZkToast* of(QWidget* window);
    static void show(QWidget* window, const QString& text,
                     std::chrono::milliseconds duration = std::chrono::milliseconds(4000));

    void showText(const QString& text, std::chrono::milliseconds duration);
    QString text() const;

signals:
    void shown(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ZkToast(QWidget* window);
    void _place(bool hidden);

    QLabel* _label;
    QTimer* _timer;
    QPropertyAnimation* _slide;
};
