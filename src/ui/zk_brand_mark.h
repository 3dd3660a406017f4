#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

// The brand mark: a "Z" drawn as two linked arrows, white on an emerald
// square with corners rounded at 26 % of its size. The PNG assets are
// rendered from this drawing, so the mark has one source.
class ZkBrandMark
{
public:
    // The small disc in the lower right corner by which the tray icon says
    // how the bridge is doing.
    enum class Badge { none, tick, turning, alert };

    ZkBrandMark() = delete;

    static void paint(QPainter& painter, const QRectF& rect);
    static QImage render(int size);
    static QImage render(int size, Badge badge);
    // The bundled PNG of the mark, or the drawing when it is missing.
    static QImage image();
    static constexpr const char* resourcePath = ":/brand/zentrik-icon-512.png";
};
