#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <optional>

class QPainter;

namespace talvorn {

// What the application's tray glyph says it is doing now. Two states are equal when their kinds are,
// and for a paste sequence also their texts.
struct TalvornGlyphState {
    enum class Kind { sequence, idle, awake, recording, microphoneMuted, attention };

    Kind kind = Kind::idle;
    // The paste sequence's position ("2/5"); empty for every other kind.
    QString text;

    static TalvornGlyphState sequence(QString text) { return {Kind::sequence, std::move(text)}; }
    static TalvornGlyphState idle() { return {Kind::idle, {}}; }
    static TalvornGlyphState awake() { return {Kind::awake, {}}; }
    static TalvornGlyphState recording() { return {Kind::recording, {}}; }
    static TalvornGlyphState microphoneMuted() { return {Kind::microphoneMuted, {}}; }
    static TalvornGlyphState attention() { return {Kind::attention, {}}; }

    // What assistive technologies read for the glyph in this state.
    QString accessibilityLabel() const;

    friend bool operator==(const TalvornGlyphState&, const TalvornGlyphState&) = default;
};

// The outline of one part of the application mark, fitted into a rectangle: the design grid keeps its
// proportions and is centred.
struct TalvornMarkShape {
    enum class Part { bands, fold };
    Part part = Part::bands;

    QPainterPath path(const QRectF& rect) const;
};

// The tray glyph: the mark, then the sign of the state.
class TalvornGlyph final {
public:
    // The glyph's size in points for a state.
    static QSizeF size(const TalvornGlyphState& state);
    // Draws the glyph at the painter's origin in `ink`; the recording dot is in `signColor` (in `ink`
    // when absent).
    static void paint(QPainter& painter, const TalvornGlyphState& state, const QColor& ink,
                      const std::optional<QColor>& signColor);
    // The picture for the tray on a light (`dark` false) or dark panel, or none when it could not be
    // drawn. Trays on this desktop do not tint their icons, so the ink follows the panel: white on dark,
    // black on light; the recording dot is red on both.
    static std::optional<QImage> statusImage(const TalvornGlyphState& state, bool dark);
    // The glyph as a one-colour drawing (SVG) for trays that draw themed icons at their own size and in
    // their own colours, and the icon name it goes by: a different name for every different drawing.
    static QByteArray symbolicSvg(const TalvornGlyphState& state);
    static QString symbolicName(const TalvornGlyphState& state);
    // Draws the mark alone, centred in `rect` in `ink`.
    static void paintMark(QPainter& painter, const QRectF& rect, const QColor& ink);
};

// The application mark at any size, keeping its proportions and centred, in the window text colour.
// Decoration only: hidden from assistive technologies.
class TalvornMark final : public QWidget {
    Q_OBJECT

public:
    explicit TalvornMark(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {20, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace talvorn
