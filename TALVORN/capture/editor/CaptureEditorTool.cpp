/*
 * Holds the fixed facts behind the screenshot editor's tools: their texts and keys, the toolbar
 * grouping, the colour palettes, the crop ratios and the scale of annotations. The enum value of a
 * tool is its index into one constant table, and the lookups by name and by key walk the tools in
 * order and read that same table. The lists are built on first use and then handed out by const
 * reference, so callers may keep the reference. Nothing here changes after that first use.
 */
#include "TALVORN/capture/editor/CaptureEditorTool.h"

#include <QColorSpace>
#include <algorithm>

namespace talvorn {
namespace editortools {
namespace {

using T = CaptureEditorTool;

// Rows must stand in the order of the enum, because texts() indexes by enum value: swapping two
// rows would give both tools the other's name, key and hint. Keys are lower case and differ from
// row to row; with a duplicate, forKey() would reach only the earlier tool.
constexpr std::array<CaptureEditorToolTexts, 15> table{{
    {"select", "Select", "Select", "cursorarrow", 'v',
     "Review your picture. Choose a tool to annotate, or Edits to change a previous step."},
    {"arrow", "Arrow", "Arrow", "arrow.up.right", 'a', "Drag from where the arrow starts to where it points."},
    {"line", "Line", "Line", "line.diagonal", 'l', "Drag to draw a straight line. Hold Shift for level lines."},
    {"box", "Box", "Box", "rectangle", 'r', "Drag to draw a box around something."},
    {"ellipse", "Oval", "Oval", "circle", 'o', "Drag to circle something."},
    {"highlight", "Highlight", "Highlight", "rectangle.fill.on.rectangle.fill", 'h', "Drag over what should stand out."},
    {"marker", "Marker", "Marker", "highlighter", 'm', "Draw over text like with a highlighter pen."},
    {"text", "Text", "Text", "textformat", 't', "Click where the text goes, type, then press Return."},
    {"number", "Numbered Step", "Step", "1.circle.fill", 'n', "Click to place numbered steps: 1, 2, 3…"},
    {"pen", "Pen", "Pen", "scribble", 'p', "Draw freely."},
    {"blur", "Blur", "Blur", "drop.halffull", 'b', "Drag over private details to hide them."},
    {"spotlight", "Spotlight", "Spotlight", "flashlight.on.fill", 's', "Drag over what matters; the rest gets darker."},
    {"magnify", "Magnifier", "Magnify", "plus.magnifyingglass", 'z', "Click a small detail to show it larger."},
    {"blackOut", "Cover", "Cover", "rectangle.fill", 'x', "Drag over details to cover them completely."},
    {"crop", "Crop", "Crop", "crop", 'c', "Drag over the part to keep."},
}};

} // namespace

const std::array<CaptureEditorTool, 15>& allCases() {
    static const std::array<CaptureEditorTool, 15> tools{T::select, T::arrow,  T::line,      T::box,     T::ellipse,
                                                         T::highlight, T::marker, T::text,    T::number,  T::pen,
                                                         T::blur,   T::spotlight, T::magnify, T::blackOut, T::crop};
    return tools;
}

// No range check: the value has to be one of the declared tools. Box, for example, has value 3 and
// gets the fourth row.
const CaptureEditorToolTexts& texts(CaptureEditorTool tool) { return table[static_cast<size_t>(tool)]; }

// Compares with letter case, so "blackOut" finds the tool while "blackout" and an empty string
// give nothing.
std::optional<CaptureEditorTool> fromRawValue(const QString& raw) {
    for (const CaptureEditorTool tool : allCases())
        if (raw == QLatin1String(texts(tool).rawValue))
            return tool;
    return std::nullopt;
}

// A capital letter finds nothing, since the table holds lower-case keys; a caller that wants "A"
// to pick the arrow has to lower it first.
std::optional<CaptureEditorTool> forKey(QChar key) {
    for (const CaptureEditorTool tool : allCases())
        if (key == QLatin1Char(texts(tool).key))
            return tool;
    return std::nullopt;
}

QString toolTip(CaptureEditorTool tool) {
    const auto& t = texts(tool);
    // Title and hint are read as UTF-8 because hints may hold characters beyond Latin-1, such as
    // the "…" of the numbered step.
    return QString::fromUtf8(t.title) + QStringLiteral(" (") + QChar(QLatin1Char(t.key)).toUpper() + QStringLiteral("): ") +
           QString::fromUtf8(t.hint);
}

// Highlight and cover are left out because the style keeps separate inks for them, highlightInk
// and coverInk.
bool isInkTool(CaptureEditorTool tool) {
    return tool == T::arrow || tool == T::line || tool == T::box || tool == T::ellipse || tool == T::marker ||
           tool == T::text || tool == T::number || tool == T::pen;
}

// A subset of the ink tools: marker, text and step have their own scale in the style instead of
// the shared thickness.
bool isThicknessTool(CaptureEditorTool tool) {
    return tool == T::arrow || tool == T::line || tool == T::box || tool == T::ellipse || tool == T::pen;
}

const QList<QList<CaptureEditorTool>>& groups() {
    // Each tool stands in exactly one group (5 + 5 + 4 + 1 = 15); one added to the enum needs a
    // place here as well.
    static const QList<QList<CaptureEditorTool>> all{{T::select, T::arrow, T::line, T::box, T::ellipse},
                                                    {T::highlight, T::marker, T::text, T::number, T::pen},
                                                    {T::blur, T::spotlight, T::magnify, T::blackOut},
                                                    {T::crop}};
    return all;
}

} // namespace editortools

ScreenshotInk ScreenshotInk::fromColor(const QColor& color) {
    QColor srgb = color.toRgb();
    // Components can lie outside 0 to 1 for extended colours, hence the clamp. The factor 1.0
    // widens float to double, which the braces would otherwise reject as narrowing.
    return {std::clamp(srgb.redF(), 0.0f, 1.0f) * 1.0, std::clamp(srgb.greenF(), 0.0f, 1.0f) * 1.0,
            std::clamp(srgb.blueF(), 0.0f, 1.0f) * 1.0, QStringLiteral("Custom")};
}

// The name is dropped and the colour is opaque, so going through QColor and back gives "Custom",
// which no longer equals the palette entry.
QColor ScreenshotInk::color() const { return QColor::fromRgbF(float(red), float(green), float(blue)); }

namespace {

ScreenshotInk named(const char* name, double r, double g, double b) { return {r, g, b, QString::fromLatin1(name)}; }

} // namespace

const QList<ScreenshotInk>& CaptureEditorStyle::mainPalette() {
    // The first entry equals the default ink of the style in components and name; equality
    // compares both, so change the two together.
    static const QList<ScreenshotInk> palette{
        named("Red", 0.9, 0.05, 0.08),  named("Orange", 1, 0.4, 0),      named("Yellow", 1, 0.8, 0),
        named("Green", 0.13, 0.7, 0.3), named("Teal", 0, 0.72, 0.72),    named("Blue", 0.05, 0.3, 0.95),
        named("Indigo", 0.35, 0.3, 0.85), named("Purple", 0.65, 0.25, 0.9), named("Pink", 1, 0.3, 0.6),
        named("Brown", 0.55, 0.38, 0.24), named("Gray", 0.55, 0.55, 0.58), named("Black", 0, 0, 0),
        named("White", 1, 1, 1)};
    return palette;
}

const QList<ScreenshotInk>& CaptureEditorStyle::highlightPalette() {
    static const QList<ScreenshotInk> palette{named("Yellow", 1, 0.8, 0),    named("Green", 0.13, 0.7, 0.3),
                                              named("Teal", 0, 0.72, 0.72),  named("Pink", 1, 0.3, 0.6),
                                              named("Orange", 1, 0.4, 0),    named("Purple", 0.65, 0.25, 0.9)};
    return palette;
}

const QList<ScreenshotInk>& CaptureEditorStyle::coverPalette() {
    static const QList<ScreenshotInk> palette{named("Black", 0, 0, 0), named("White", 1, 1, 1), named("Gray", 0.55, 0.55, 0.58),
                                              named("Blue", 0.05, 0.3, 0.95), named("Red", 0.9, 0.05, 0.08)};
    return palette;
}

const std::array<CaptureEditorStyle::CropRow, 6>& CaptureEditorStyle::cropAspects() {
    // Ratios are width over height, 4:5 being 0.8. The 0 of "Free" is no ratio and must be tested
    // before dividing by it.
    static const std::array<CropRow, 6> rows{
        {{"Free", 0}, {"16:9", 16.0 / 9.0}, {"4:3", 4.0 / 3.0}, {"1:1", 1}, {"4:5", 0.8}, {"9:16", 0.5625}}};
    return rows;
}

double CaptureEditorStyle::annotationScale(const std::optional<QSize>& picture) {
    // A 1920 × 1080 picture gives 1080 / 320 = 3.375; one whose shorter edge is 640 or less gets
    // the floor of 2.
    const double shorter = picture ? std::min(picture->width(), picture->height()) : 1000.0;
    return std::max(2.0, shorter / 320.0);
}

} // namespace talvorn
