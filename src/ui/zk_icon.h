#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

// The few icons the screens use, drawn as strokes on a 24-unit grid (round
// caps, 1.75 units wide), so they stay sharp at any size and share one look.
class ZkIcon
{
public:
    enum class Kind {
        Check,
        Exclamation,
        Chevron,
        Refresh,
        Sync,
        Folder,
        Copy,
        Shop,
        Dots,
        Back,
        Error,
        Phone,
        Dash,
        Power,
        Log,
    };

    ZkIcon() = delete;

    static void paint(QPainter& painter, const QRectF& rect, Kind kind, const QColor& color,
                      double strokeUnits = 1.75);
    static QPixmap pixmap(Kind kind, int size, const QColor& color, double devicePixelRatio = 2.0);
    static QIcon icon(Kind kind, const QColor& color, int size = 16);
};
