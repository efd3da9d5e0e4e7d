#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace talvorn {

// The fifteen annotation tools of the screenshot editor, in declaration order.
enum class CaptureEditorTool {
    select,
    arrow,
    line,
    box,
    ellipse,
    highlight,
    marker,
    text,
    number,
    pen,
    blur,
    spotlight,
    magnify,
    blackOut,
    crop,
};

struct CaptureEditorToolTexts {
    const char* rawValue;
    const char* title;
    const char* shortTitle;
    const char* symbol;
    char key;
    const char* hint;
};

namespace editortools {

const std::array<CaptureEditorTool, 15>& allCases();
const CaptureEditorToolTexts& texts(CaptureEditorTool tool);
// Exactly one of the fifteen case names, letter case included.
std::optional<CaptureEditorTool> fromRawValue(const QString& raw);
// The tool whose key is `key` (a lower-case letter); none for any other character.
std::optional<CaptureEditorTool> forKey(QChar key);
// "Arrow (A): Drag from where the arrow starts to where it points."
QString toolTip(CaptureEditorTool tool);
bool isInkTool(CaptureEditorTool tool);
bool isThicknessTool(CaptureEditorTool tool);
// The toolbar's four groups and crop, in order.
const QList<QList<CaptureEditorTool>>& groups();

} // namespace editortools

// A colour of an annotation: components 0 to 1 and a name ("Custom" when not from a palette).
struct ScreenshotInk {
    double red = 0;
    double green = 0;
    double blue = 0;
    QString name;

    // Converted to sRGB and clamped; named "Custom".
    static ScreenshotInk fromColor(const QColor& color);
    QColor color() const;
    friend bool operator==(const ScreenshotInk&, const ScreenshotInk&) = default;
};

enum class ScreenshotShapeKind { rectangle, rounded, oval };

// Every tool's settings at once; lives with the editor window, never saved.
struct CaptureEditorStyle {
    ScreenshotInk ink{0.9, 0.05, 0.08, QStringLiteral("Red")};
    double thickness = 3;
    bool curved = false;
    ScreenshotShapeKind boxShape = ScreenshotShapeKind::rounded;
    qint64 fill = 0;
    bool labelled = true;
    double textScale = 4;
    double stepScale = 4;
    double markerScale = 3;
    ScreenshotInk highlightInk{1, 0.8, 0, QStringLiteral("Yellow")};
    double highlightStrength = 35;
    bool pixelate = false;
    double blurStrength = 5;
    double dim = 55;
    ScreenshotShapeKind spotShape = ScreenshotShapeKind::rounded;
    double magnifierSize = 4;
    qint64 magnifierZoom = 200;
    ScreenshotInk coverInk{0, 0, 0, QStringLiteral("Black")};
    qint64 cropShape = 0;

    friend bool operator==(const CaptureEditorStyle&, const CaptureEditorStyle&) = default;

    static const QList<ScreenshotInk>& mainPalette();
    static const QList<ScreenshotInk>& highlightPalette();
    static const QList<ScreenshotInk>& coverPalette();
    struct CropRow {
        const char* label;
        double ratio;
    };
    static const std::array<CropRow, 6>& cropAspects();
    // Picture pixels per style level: max(2, shorter edge / 320); 3.125 without a picture.
    static double annotationScale(const std::optional<QSize>& picture);
};

} // namespace talvorn
