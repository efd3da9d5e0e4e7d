/*
 * Decides whether an edit fits a picture and turns it into JSON and back. A table lists, for each
 * edit kind, which fields it uses and in what order; equality, writing and reading walk the same
 * row, so they agree on what counts. Reading picks the kind from the member name, then fills the
 * fields one by one and stops at the first that is missing or of the wrong type. It does not look
 * at ranges, so an edit read from JSON still has to pass `check` with the picture's size before it
 * is drawn.
 */
#include "TALVORN/capture/screenshots/ScreenshotEdit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace talvorn {
namespace {

using Kind = ScreenshotEdit::Kind;
using Slot = ScreenshotEdit::Slot;

// Indexed by the numeric value of `Kind`, so the order must follow the enum. The names are also
// the JSON keys: changing one makes edits stored under the old name unreadable. An entry left out
// at the end would be a null pointer, since the array's size is fixed by `kindCount`.
constexpr std::array<const char*, ScreenshotEdit::kindCount> caseNames{
    "crop",  "redact",      "highlight", "arrow",   "text",   "rectangle", "counter", "pixelate", "spotlight",
    "stroke", "frame",      "ellipse",   "line",    "curvedArrow", "label", "magnify", "blur", "marker", "shape",
    "blurStrength", "pixelateStrength", "spotlightStyle", "magnifyZoom", "highlightInk", "cover"};

// One row per `Kind`, in enum order. A slot's position in its row becomes its JSON key, so
// reordering a row changes the stored form: a counter keeps its `first` under `_1` and its
// `second` under `_3`, with the ink between them.
const std::array<QList<Slot>, ScreenshotEdit::kindCount>& slotTable() {
    // Built on the first call and kept until the program ends, which is why references to its rows
    // can be handed out.
    static const std::array<QList<Slot>, ScreenshotEdit::kindCount> table{
        QList<Slot>{Slot::region},                                      // crop
        {Slot::region},                                                 // redact
        {Slot::region},                                                 // highlight
        {Slot::start, Slot::end, Slot::ink, Slot::first},               // arrow
        {Slot::region, Slot::text, Slot::ink, Slot::first},             // text
        {Slot::region, Slot::ink, Slot::first},                         // rectangle
        {Slot::start, Slot::first, Slot::ink, Slot::second},            // counter
        {Slot::region},                                                 // pixelate
        {Slot::region},                                                 // spotlight
        {Slot::points, Slot::ink, Slot::first},                         // stroke
        {Slot::frame},                                                  // frame
        {Slot::region, Slot::ink, Slot::first},                         // ellipse
        {Slot::start, Slot::end, Slot::ink, Slot::first},               // line
        {Slot::start, Slot::end, Slot::ink, Slot::first},               // curvedArrow
        {Slot::start, Slot::text, Slot::ink, Slot::first},              // label
        {Slot::start, Slot::first},                                     // magnify
        {Slot::region},                                                 // blur
        {Slot::points, Slot::ink, Slot::first},                         // marker
        {Slot::shape, Slot::region, Slot::ink, Slot::first, Slot::second}, // shape
        {Slot::region, Slot::first},                                    // blurStrength
        {Slot::region, Slot::first},                                    // pixelateStrength
        {Slot::region, Slot::shape, Slot::first},                       // spotlightStyle
        {Slot::start, Slot::first, Slot::second},                       // magnifyZoom
        {Slot::region, Slot::ink, Slot::first},                         // highlightInk
        {Slot::region, Slot::ink},                                      // cover
    };
    return table;
}

// Both ends count as inside.
bool within(qint64 value, qint64 low, qint64 high) { return value >= low && value <= high; }

std::unexpected<ScreenshotError> refuse(ScreenshotError::Kind kind) {
    return std::unexpected(ScreenshotError::make(kind));
}

// Text limits count encoded bytes, not characters: "é" takes two.
qsizetype utf8Bytes(const QString& text) { return text.toUtf8().size(); }

// White space and line breaks off both ends, as the text checks count them.
QString trimmed(const QString& text) { return text.trimmed(); }

QJsonObject regionJson(const ScreenshotRegion& r) {
    return {{QStringLiteral("x"), r.x}, {QStringLiteral("y"), r.y}, {QStringLiteral("width"), r.width},
            {QStringLiteral("height"), r.height}};
}
QJsonObject pointJson(const ScreenshotPoint& p) { return {{QStringLiteral("x"), p.x}, {QStringLiteral("y"), p.y}}; }

// All or nothing: a missing member reads as an undefined value, which `wholeNumber` turns down,
// and so the whole point is refused. Extra members are ignored and negative coordinates pass.
std::optional<ScreenshotPoint> pointFrom(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto x = screenshotjson::wholeNumber(o.value(QLatin1String("x")));
    const auto y = screenshotjson::wholeNumber(o.value(QLatin1String("y")));
    if (!x || !y)
        return std::nullopt;
    return ScreenshotPoint{*x, *y};
}

// Accepts any four whole numbers, even a zero or negative size; `isInside` turns those down later,
// when `check` runs.
std::optional<ScreenshotRegion> regionFrom(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto x = screenshotjson::wholeNumber(o.value(QLatin1String("x")));
    const auto y = screenshotjson::wholeNumber(o.value(QLatin1String("y")));
    const auto w = screenshotjson::wholeNumber(o.value(QLatin1String("width")));
    const auto h = screenshotjson::wholeNumber(o.value(QLatin1String("height")));
    if (!x || !y || !w || !h)
        return std::nullopt;
    return ScreenshotRegion{*x, *y, *w, *h};
}

// Channels may be fractions, so they are read as doubles rather than through `wholeNumber`. Values
// outside 0 to 1 are kept as they are; the drawing clamps them.
std::optional<ScreenshotInk> inkFrom(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue r = o.value(QLatin1String("red")), g = o.value(QLatin1String("green")),
                     b = o.value(QLatin1String("blue")), n = o.value(QLatin1String("name"));
    if (!r.isDouble() || !g.isDouble() || !b.isDouble() || !n.isString())
        return std::nullopt;
    return ScreenshotInk{r.toDouble(), g.toDouble(), b.toDouble(), n.toString()};
}

bool slotEqual(Slot slot, const ScreenshotEdit& a, const ScreenshotEdit& b) {
    switch (slot) {
    case Slot::region: return a.region == b.region;
    case Slot::start: return a.start == b.start;
    case Slot::end: return a.end == b.end;
    case Slot::ink: return a.ink == b.ink;
    case Slot::first: return a.first == b.first;
    case Slot::second: return a.second == b.second;
    case Slot::text: return a.text == b.text;
    case Slot::points: return a.points == b.points;
    case Slot::shape: return a.shape == b.shape;
    case Slot::frame: return a.frame == b.frame;
    }
    return false;
}

} // namespace

std::optional<qint64> screenshotjson::wholeNumber(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    // Two different fallbacks tell a whole number in range from anything else without a double.
    const qint64 low = value.toInteger(0);
    // For 2.5 the two reads give 0 and 1, which differ, so there is no result; for 7 both give 7.
    // One read would not do, since a fallback of 0 looks just like a stored 0.
    const qint64 high = value.toInteger(1);
    if (low != high)
        return std::nullopt;
    return low;
}

// Inks of one name whose channels agree to three decimals share an ID: 0.9001 and 0.9004 both
// become "0.900".
QString screenshotInkID(const ScreenshotInk& ink) {
    const auto part = [](double v) { return QString::asprintf("%.3f", v); };
    return ink.name + part(ink.red) + part(ink.green) + part(ink.blue);
}

const QList<ScreenshotInk>& screenshotInkPalette() { return CaptureEditorStyle::mainPalette(); }

// These words are what the JSON stores for a shape, so they have to stay stable.
QString rawValue(ScreenshotShapeKind kind) {
    switch (kind) {
    case ScreenshotShapeKind::rectangle: return QStringLiteral("rectangle");
    case ScreenshotShapeKind::rounded: return QStringLiteral("rounded");
    case ScreenshotShapeKind::oval: return QStringLiteral("oval");
    }
    return {};
}

// Searches through `rawValue`, so reading cannot drift from writing. A new shape kind has to be
// added to this list as well as to that switch. The match is exact, including case.
std::optional<ScreenshotShapeKind> screenshotShapeKindFrom(const QString& raw) {
    for (ScreenshotShapeKind kind : {ScreenshotShapeKind::rectangle, ScreenshotShapeKind::rounded, ScreenshotShapeKind::oval})
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

// The index is not checked, so `kind` must be one of the enumerators.
QString ScreenshotEdit::caseName(Kind kind) { return QString::fromLatin1(caseNames[std::size_t(kind)]); }

std::optional<ScreenshotEdit::Kind> ScreenshotEdit::kindFrom(const QString& name) {
    // The position of the matching name is the kind's numeric value, which holds only while the
    // name list follows the enum.
    for (int i = 0; i < kindCount; ++i)
        if (name == QLatin1String(caseNames[std::size_t(i)]))
            return Kind(i);
    return std::nullopt;
}

const QList<ScreenshotEdit::Slot>& ScreenshotEdit::payloadSlots(Kind kind) { return slotTable()[std::size_t(kind)]; }

bool operator==(const ScreenshotEdit& a, const ScreenshotEdit& b) {
    // The kinds must match first, because the row of fields to compare is taken from `a` alone.
    if (a.kind != b.kind)
        return false;
    for (Slot slot : ScreenshotEdit::payloadSlots(a.kind))
        if (!slotEqual(slot, a, b))
            return false;
    return true;
}

std::expected<void, ScreenshotError> ScreenshotEdit::check(qint64 w, qint64 h) const {
    using E = ScreenshotError::Kind;
    // Worked out for every kind, but the point kinds never look at it: their region is normally
    // the empty default, which is never inside.
    const bool inside = region.isInside(w, h);
    const auto needs = [](bool ok, E kind) -> std::expected<void, ScreenshotError> {
        if (!ok)
            return refuse(kind);
        return {};
    };
    // A lambda, so the points are visited only when a case asks. Both callers test the count
    // first, so a list of more than 4000 points is refused without a walk, and an empty one, for
    // which `all_of` would answer true, is refused too.
    const auto allInside = [&] {
        return std::all_of(points.begin(), points.end(), [&](const ScreenshotPoint& p) { return p.isInside(w, h); });
    };
    switch (kind) {
    case Kind::crop: case Kind::redact: case Kind::highlight: case Kind::pixelate: case Kind::spotlight:
    case Kind::blur: case Kind::cover:
        return needs(inside, E::selection);
    case Kind::arrow: case Kind::line: case Kind::curvedArrow:
        // Equal ends would leave the line without a direction to point its head in.
        return needs(start.isInside(w, h) && end.isInside(w, h) && start != end && within(first, 1, 64), E::selection);
    case Kind::text:
        // Tested on its own so that a bad region is reported as `selection` and a bad string or
        // font size as `text`.
        if (!inside)
            return refuse(E::selection);
        // The length limit counts the text with its outer white space, because a text box is drawn
        // untrimmed. A label is drawn trimmed and is measured that way below.
        return needs(!trimmed(text).isEmpty() && utf8Bytes(text) <= 2048 && within(first, 10, 256), E::text);
    case Kind::rectangle: case Kind::ellipse:
        return needs(inside && within(first, 1, 64), E::selection);
    case Kind::counter:
        return needs(start.isInside(w, h) && within(first, 1, 99) && within(second, 12, 400), E::selection);
    case Kind::stroke:
        return needs(within(points.size(), 2, 4000) && allInside() && within(first, 1, 64), E::selection);
    case Kind::marker:
        return needs(within(points.size(), 2, 4000) && allInside() && within(first, 1, 200), E::selection);
    case Kind::frame: {
        // The look must be valid before a layout is computed from it.
        if (!frame.isValid())
            return refuse(E::selection);
        const ScreenshotFrame::Layout layout = frame.layout(w, h);
        // The last test limits the area to 24,000,000 pixels, written as a division: at a height
        // of 6000 the width may reach 4000. The test for a height of at least 1 comes earlier in
        // the chain, so the division never sees zero.
        return needs(layout.width >= 1 && layout.height >= 1 && layout.width <= 24000 && layout.height <= 24000
                         && layout.width <= 24000000 / layout.height,
                     E::limit);
    }
    case Kind::label: {
        const QString shown = trimmed(text);
        return needs(start.isInside(w, h) && !shown.isEmpty() && utf8Bytes(shown) <= 2048 && within(first, 10, 256),
                     E::text);
    }
    // Only the centre has to lie in the picture; the lens around it may reach past the edges.
    case Kind::magnify:
        return needs(start.isInside(w, h) && within(first, 16, 1000), E::selection);
    case Kind::shape:
        // `second` is the fill's opacity in percent, where 0 means no fill.
        return needs(inside && within(first, 1, 64) && within(second, 0, 100), E::selection);
    case Kind::blurStrength: case Kind::pixelateStrength:
        return needs(inside && within(first, 1, 10), E::selection);
    case Kind::spotlightStyle:
        return needs(inside && within(first, 10, 90), E::selection);
    case Kind::magnifyZoom:
        // `second` is the zoom in percent. The drawing divides by it, so the lower bound also
        // keeps zero out.
        return needs(start.isInside(w, h) && within(first, 16, 1000) && within(second, 125, 400), E::selection);
    case Kind::highlightInk:
        return needs(inside && within(first, 10, 80), E::selection);
    }
    // Reached only when `kind` holds a value outside the enum.
    return refuse(E::selection);
}

std::expected<QJsonObject, QString> ScreenshotEdit::toJsonObject() const {
    QJsonObject payload;
    const QList<Slot>& fields = payloadSlots(kind);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QJsonValue value;
        switch (fields[i]) {
        case Slot::region: value = regionJson(region); break;
        case Slot::start: value = pointJson(start); break;
        case Slot::end: value = pointJson(end); break;
        case Slot::ink:
            // JSON has no way to write infinity or NaN, and a reader would find no number there.
            if (!std::isfinite(ink.red) || !std::isfinite(ink.green) || !std::isfinite(ink.blue))
                return std::unexpected(QStringLiteral("An ink component is not a finite number."));
            value = QJsonObject{{QStringLiteral("red"), ink.red}, {QStringLiteral("green"), ink.green},
                                {QStringLiteral("blue"), ink.blue}, {QStringLiteral("name"), ink.name}};
            break;
        case Slot::first: value = first; break;
        case Slot::second: value = second; break;
        case Slot::text: value = text; break;
        case Slot::points: {
            QJsonArray array;
            for (const ScreenshotPoint& p : points)
                array.append(pointJson(p));
            value = array;
            break;
        }
        case Slot::shape: value = rawValue(shape); break;
        case Slot::frame: value = frame.toJsonObject(); break;
        }
        // The key comes from the position in the row, so a counter numbered 3 and 40 wide is
        // stored as {"counter": {"_0": point, "_1": 3, "_2": ink, "_3": 40}}.
        payload.insert(QStringLiteral("_%1").arg(i), value);
    }
    return QJsonObject{{caseName(kind), payload}};
}

std::expected<QByteArray, QString> ScreenshotEdit::toJson() const {
    auto object = toJsonObject();
    if (!object)
        return std::unexpected(object.error());
    return QJsonDocument(*object).toJson(QJsonDocument::Compact);
}

std::expected<ScreenshotEdit, QString> ScreenshotEdit::fromJsonObject(const QJsonObject& object) {
    std::optional<Kind> found;
    int known = 0;
    // Members that name no kind are skipped, so {"crop": …, "note": …} reads as a crop, while
    // {"crop": …, "blur": …} is refused as ambiguous.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (const auto k = kindFrom(it.key())) {
            found = k;
            ++known;
        }
    // Past this test `found` is certain to hold a value, which the code below relies on when it
    // dereferences it.
    if (known != 1)
        return std::unexpected(QStringLiteral("Invalid number of keys found, expected one."));
    const QString name = caseName(*found);
    const QJsonValue body = object.value(name);
    if (!body.isObject())
        return std::unexpected(QStringLiteral("The edit “%1” is not an object.").arg(name));
    const QJsonObject payload = body.toObject();

    ScreenshotEdit edit;
    edit.kind = *found;
    const QList<Slot>& fields = payloadSlots(*found);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString key = QStringLiteral("_%1").arg(i);
        // A missing key gives an undefined value, which each case below rejects as the wrong type,
        // so presence needs no test of its own.
        const QJsonValue value = payload.value(key);
        bool ok = true;
        switch (fields[i]) {
        case Slot::region: {
            const auto r = regionFrom(value);
            ok = r.has_value();
            if (r)
                edit.region = *r;
            break;
        }
        case Slot::start: case Slot::end: {
            const auto p = pointFrom(value);
            ok = p.has_value();
            if (p)
                (fields[i] == Slot::start ? edit.start : edit.end) = *p;
            break;
        }
        case Slot::ink: {
            const auto ink = inkFrom(value);
            ok = ink.has_value();
            if (ink)
                edit.ink = *ink;
            break;
        }
        case Slot::first: case Slot::second: {
            const auto n = screenshotjson::wholeNumber(value);
            ok = n.has_value();
            if (n)
                (fields[i] == Slot::first ? edit.first : edit.second) = *n;
            break;
        }
        case Slot::text:
            ok = value.isString();
            edit.text = value.toString();
            break;
        case Slot::points: {
            ok = value.isArray();
            // The inner `break` leaves only this loop; `ok` carries the failure to the test after
            // the switch. An empty array passes here and is refused by `check`, which wants two
            // points.
            for (const QJsonValue& item : value.toArray()) {
                const auto p = pointFrom(item);
                if (!p) {
                    ok = false;
                    break;
                }
                edit.points.append(*p);
            }
            break;
        }
        case Slot::shape: {
            const auto shape = value.isString() ? screenshotShapeKindFrom(value.toString()) : std::nullopt;
            ok = shape.has_value();
            if (shape)
                edit.shape = *shape;
            break;
        }
        case Slot::frame: {
            // The empty error string marks a value that is not an object, so that it can be told
            // from a message of the frame's own reader.
            auto frame = value.isObject() ? ScreenshotFrame::fromJsonObject(value.toObject())
                                          : std::expected<ScreenshotFrame, QString>(std::unexpected(QString()));
            // Returns at once instead of setting `ok`, so that the frame reader's more exact
            // message reaches the caller.
            if (!frame)
                return std::unexpected(frame.error().isEmpty() ? QStringLiteral("The edit “frame” has no valid look.")
                                                               : frame.error());
            edit.frame = *frame;
            break;
        }
        }
        // The half-filled edit is dropped, so a caller gets a complete edit or an error naming the
        // kind and the key.
        if (!ok)
            return std::unexpected(QStringLiteral("The edit “%1” has no valid “%2”.").arg(name, key));
    }
    return edit;
}

std::expected<ScreenshotEdit, QString> ScreenshotEdit::fromJson(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Malformed bytes, empty input and valid JSON with an array at the top all get the same
    // message.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(QStringLiteral("The edit is not a JSON object."));
    return fromJsonObject(document.object());
}

} // namespace talvorn
