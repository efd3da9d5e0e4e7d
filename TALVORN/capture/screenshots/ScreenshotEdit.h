#pragma once

#include "TALVORN/capture/editor/CaptureEditorTool.h"
#include "TALVORN/capture/editor/ScreenshotFrame.h"
#include "TALVORN/output/ScreenshotError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <array>
#include <expected>
#include <optional>

namespace talvorn {

// Whole image pixels from the picture's top-left corner, y down.
struct ScreenshotRegion {
    qint64 x = 0;
    qint64 y = 0;
    qint64 width = 0;
    qint64 height = 0;

    // Nonempty and wholly within a picture of `imageWidth` × `imageHeight`; the far edges count as
    // inside. Compared as differences, so no sum can overflow.
    bool isInside(qint64 imageWidth, qint64 imageHeight) const {
        return width > 0 && height > 0 && x >= 0 && y >= 0 && width <= imageWidth && height <= imageHeight
               && x <= imageWidth - width && y <= imageHeight - height;
    }
    friend bool operator==(const ScreenshotRegion&, const ScreenshotRegion&) = default;
};

struct ScreenshotPoint {
    qint64 x = 0;
    qint64 y = 0;

    // The far edges are inside: a point may lie on the right or bottom border line.
    bool isInside(qint64 imageWidth, qint64 imageHeight) const {
        return x >= 0 && x <= imageWidth && y >= 0 && y <= imageHeight;
    }
    friend bool operator==(const ScreenshotPoint&, const ScreenshotPoint&) = default;
};

// "Red0.900" + "0.050" + "0.080": the name and each channel with three decimals, in any locale.
QString screenshotInkID(const ScreenshotInk& ink);
// The thirteen inks the Screenshots page offers, Red to White.
const QList<ScreenshotInk>& screenshotInkPalette();
QString rawValue(ScreenshotShapeKind kind);
std::optional<ScreenshotShapeKind> screenshotShapeKindFrom(const QString& raw);

// One edit of a picture, in 25 kinds. Each kind uses the payload fields its row of `payloadSlots` names, in
// payload order; the others keep their defaults and take no part in equality or the stored form, which
// is the capture editor's project file format:
//     {"<kind>": {"_0": …, "_1": …}}
struct ScreenshotEdit {
    enum class Kind {
        crop, redact, highlight, arrow, text, rectangle, counter, pixelate, spotlight, stroke, frame, ellipse, line,
        curvedArrow, label, magnify, blur, marker, shape, blurStrength, pixelateStrength, spotlightStyle,
        magnifyZoom, highlightInk, cover,
    };
    static constexpr int kindCount = 25;
    // The payload fields, named by what they hold.
    enum class Slot { region, start, end, ink, first, second, text, points, shape, frame };

    Kind kind = Kind::crop;
    ScreenshotRegion region;
    ScreenshotPoint start; // the centre or anchor of the point kinds
    ScreenshotPoint end;
    ScreenshotInk ink;
    // Whole numbers in payload order: line width, font size, number, radius, strength, dim, opacity…
    qint64 first = 0;
    qint64 second = 0;
    QString text;
    QList<ScreenshotPoint> points;
    ScreenshotShapeKind shape = ScreenshotShapeKind::rectangle;
    ScreenshotFrame frame;

    static QString caseName(Kind kind);
    static std::optional<Kind> kindFrom(const QString& name);
    // The payload of a kind, in order: `_0` is the first slot.
    static const QList<Slot>& payloadSlots(Kind kind);

    static ScreenshotEdit crop(ScreenshotRegion r) { return withRegion(Kind::crop, r); }
    static ScreenshotEdit redact(ScreenshotRegion r) { return withRegion(Kind::redact, r); }
    static ScreenshotEdit highlight(ScreenshotRegion r) { return withRegion(Kind::highlight, r); }
    static ScreenshotEdit arrow(ScreenshotPoint from, ScreenshotPoint to, ScreenshotInk ink, qint64 width) {
        ScreenshotEdit e;
        e.kind = Kind::arrow;
        e.start = from;
        e.end = to;
        e.ink = std::move(ink);
        e.first = width;
        return e;
    }
    static ScreenshotEdit textBox(ScreenshotRegion r, QString text, ScreenshotInk ink, qint64 fontSize) {
        ScreenshotEdit e = withRegion(Kind::text, r);
        e.text = std::move(text);
        e.ink = std::move(ink);
        e.first = fontSize;
        return e;
    }
    static ScreenshotEdit withRegion(Kind kind, ScreenshotRegion r) {
        ScreenshotEdit e;
        e.kind = kind;
        e.region = r;
        return e;
    }

    // The edit's own checks against a picture of `width` × `height`, in order: `selection`, `text` or
    // `limit` for the first that fails. The drawing adds its own (crops, the magnifier's square).
    std::expected<void, ScreenshotError> check(qint64 width, qint64 height) const;

    // Non-finite ink components cannot be written: the encoder refuses them.
    std::expected<QJsonObject, QString> toJsonObject() const;
    std::expected<QByteArray, QString> toJson() const;
    // Exactly one member must name a kind; every payload member is required and of its type, and whole
    // numbers must fit 64 bits exactly. Ranges are not checked here.
    static std::expected<ScreenshotEdit, QString> fromJsonObject(const QJsonObject& object);
    static std::expected<ScreenshotEdit, QString> fromJson(const QByteArray& data);

    friend bool operator==(const ScreenshotEdit& a, const ScreenshotEdit& b);
};

namespace screenshotjson {
// A JSON number that is a whole number within 64 bits, read without passing through a double.
std::optional<qint64> wholeNumber(const QJsonValue& value);
} // namespace screenshotjson

} // namespace talvorn
