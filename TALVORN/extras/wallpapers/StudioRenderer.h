#pragma once

#include "TALVORN/extras/wallpapers/StudioRecipe.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <optional>

namespace talvorn {

// The pseudo-random sequence every choice of a render is drawn from: SplitMix64 on one state word, so a
// recipe's seed fixes the picture. Each of next, unit, range and index is exactly one draw; the order
// and number of draws is what keeps a recipe's picture the same.
class StudioRandom final {
public:
    explicit StudioRandom(quint64 seed) : m_state(seed + 0x9E3779B97F4A7C15ULL) {}

    quint64 next();
    // In [0, 1).
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    double range(double a, double b) { return a + (b - a) * unit(); }
    // In [0, n); n is at least 1.
    quint64 index(quint64 n) { return next() % n; }

private:
    quint64 m_state;
};

// Turns a studio recipe into an opaque picture of the size asked for. Everything is drawn: gradients,
// shapes, strokes and text with QPainter, then our own blur, colour, grain and vignette passes. The same
// recipe at the same size always gives the same pixels; nothing is shared between renders, so any
// number may run at once on any threads.
class StudioRenderer final {
public:
    StudioRenderer() = delete;

    // What the words look draws when its recipe has no text.
    static inline const QString defaultLine = QStringLiteral("Make today count.");
    // The largest side and pixel count a canvas may have: a size beyond them yields nothing.
    static constexpr int sideLimit = 16384;
    static constexpr qint64 pixelLimit = qint64(6016) * 3384 * 2;

    // The picture, or nothing when the size isn't a positive whole number of pixels within the limits, or
    // a canvas can't be made. Any thread; touches neither the displays nor the files.
    static std::optional<QImage> render(const StudioRecipe& recipe, int width, int height);

    // What the looks decide from the sequence and the size, told apart so the rules can be checked.

    // How many stars the aurora look scatters over a dark ground of this size.
    static int starCount(int width, int height);
    // How many strokes a brush pass (0, 1 or 2) of the painted look draws at this size.
    static int strokeCount(int pass, int width, int height);

    struct GlassPanel {
        QPainterPath outline;
        double area = 0;
        double angle = 0;
        bool disc = false;
    };
    // The glass look's 3 to 5 panels, largest first, made from the sequence as the look draws them.
    static QList<GlassPanel> glassPanels(StudioRandom& random, int width, int height);

    struct WordsLayout {
        int lines = 0;       // lines drawn
        int droppedLines = 0; // lines beyond the height the text may take
        double height = 0;    // the height the drawn lines need
    };
    // How the words look lays out a line of text on a picture of this size.
    static WordsLayout layoutWords(const QString& text, int width, int height);
    // Whether the words look writes dark text on this background (a light one), rather than white.
    static bool wantsDarkText(const QImage& background);
};

} // namespace talvorn
