#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace talvorn {

// The symbols of the kit and the pages, by their symbol names ("chevron.down", "battery.75percent"),
// drawn from the bootstrap-icons SVGs in one table. A name without an entry, or whose SVG is missing
// or unreadable, is drawn as a plain ring so that a view never loses its place or crashes.
class KitSymbols final {
public:
    KitSymbols() = delete;

    // Where Debian's bootstrap-icons package installs its SVGs.
    static QString defaultFolder();
    // The bootstrap-icons name (the SVG's file name without ".svg"); empty when the table has none.
    static QString iconName(QStringView symbol);
    // Every symbol name of the table, sorted.
    static QStringList symbolNames();
    // Every name asked for since start-up that the table lacks (each drawn as the plain ring), sorted:
    // a screenshot sweep checks this is empty after opening every page.
    static QStringList unmappedRequests();
    // The square, in pixels, that a symbol takes when set in a font of `fontPixels`.
    static qreal sideForFont(qreal fontPixels);

    // Starts drawing the symbol's shape at `side` pixels on a worker, for a view that knows what it will
    // draw before it is shown: its first paint then only tints it, where a window full of new symbols
    // would otherwise read, parse and draw each one on its first frame. The ratio is the screens' highest
    // when not given; a paint at another size draws as usual.
    static void prepare(QStringView symbol, qreal side, qreal devicePixelRatio = 0,
                        const QString& folder = defaultFolder());
    // The symbols ("chevron.right 12px") a paint or a view had to read and draw on the main thread
    // since the start or the last call, because nothing asked for their shape at that size ahead;
    // sorted, each once. A window's first frame should find every symbol it shows prepared.
    static QStringList takeUnpreparedDraws();
    // Draws the symbol tinted with `color` in a square of `side` pixels centred in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, QStringView symbol, qreal side,
                      const QColor& color, const QString& folder = defaultFolder());
    // The tinted symbol as a pixmap of `side` device-independent pixels; cached.
    static QPixmap pixmap(QStringView symbol, qreal side, const QColor& color, qreal devicePixelRatio,
                          const QString& folder = defaultFolder());
};

} // namespace talvorn
