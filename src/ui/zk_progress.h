#pragma once

#include <optional>

#include <QWidget>

class QVariantAnimation;

// A fully rounded bar, accent on a light grey track: filled to a value from
// 0 to 1, or an endless sweep while the value is unknown. Value changes
// glide over 200 ms.
class ZkProgress : public QWidget
{
    Q_OBJECT

public:
    explicit ZkProgress(std::optional<double> value = std::nullopt, int height = 6,
                        QWidget* parent = nullptr);

    void setValue(std::optional<double> value);
    std::optional<double> value() const { return _value; }

    QSize sizeHint() const override { return {120, _height}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void _syncSweep();

    std::optional<double> _value;
    double _shown = 0;
    int _height;
    QVariantAnimation* _glide;
    QVariantAnimation* _sweep;
};
