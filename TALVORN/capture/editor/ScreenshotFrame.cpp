/*
 * Holds the rules of a look: which values are allowed, how large the canvas gets and where the
 * picture sits on it, and how the look is written to and read from JSON. layout() works out the
 * canvas and picture sizes, including the bar from barHeight(), and pictureRect() turns that
 * result into a place. Reading checks only that the keys are there and have the right type; ranges
 * are left to isValid(), so a look from JSON has to pass both before it is used.
 */
#include "TALVORN/capture/editor/ScreenshotFrame.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace talvorn {
namespace {

bool within(qint64 value, qint64 low, qint64 high) { return value >= low && value <= high; }

// Halves away from zero, as the layout rounds.
qint64 roundAway(double value) { return static_cast<qint64>(std::round(value)); }

// Width divided by height, picked by `aspect`; 0 leaves the canvas as the padding makes it. Saved
// looks store the position in this table, so its order has to stay, and its length has to match
// the limit of 8 in isValid() and layout().
constexpr double aspectRatios[] = {0, 16.0 / 9.0, 4.0 / 3.0, 1.0, 0.8, 0.5625, 0.75, 2.0 / 3.0, 3.0};

} // namespace

// Both ends of every range are allowed. Texts are measured in UTF-8 bytes rather than characters,
// so an accented letter may count as two. Pictures are measured as raw bytes, before Base64 makes
// them longer.
bool ScreenshotFrame::isValid() const {
    return within(background, 0, 10) && within(padding, 0, 50) && within(cornerRadius, 0, 120) &&
           within(aspect, 0, 8) && within(borderWidth, 0, 30) && within(shadowOpacity, 0, 100) &&
           within(shadowBlur, 0, 100) && within(shadowX, -100, 100) && within(shadowY, -100, 100) &&
           within(backgroundBlur, 0, 40) && within(noise, 0, 30) && within(imageScale, 30, 100) &&
           within(positionX, 0, 100) && within(positionY, 0, 100) && within(rotationX, -35, 35) &&
           within(rotationY, -35, 35) && within(rotationZ, -180, 180) && within(watermarkSize, 3, 40) &&
           within(watermarkOpacity, 0, 100) && within(watermarkPosition, 0, 8) && within(sceneOpacity, 0, 80) &&
           watermark.toUtf8().size() <= 2048 && browserURL.toUtf8().size() <= 2048 &&
           browserTitle.toUtf8().size() <= 512 && (!backgroundImage || backgroundImage->size() <= backgroundImageLimit) &&
           (!watermarkImage || watermarkImage->size() <= watermarkImageLimit);
}

// True when the look would leave the picture as it is. Fields left out have no effect on their
// own: backgroundBlur needs an image fill, sceneOpacity a scene shadow, and the position needs
// free room, which a full-size picture without padding or aspect does not have.
bool ScreenshotFrame::isPlain() const {
    return background == 0 && fill == CaptureBackgroundFill::palette && padding == 0 && cornerRadius == 0 && !shadow &&
           aspect == 0 && !window && browser == CaptureBrowserFrame::none && borderWidth == 0 && imageScale == 100 &&
           rotationX == 0 && rotationY == 0 && rotationZ == 0 && watermark.isEmpty() && !watermarkImage &&
           sceneShadow == CaptureSceneShadow::none && noise == 0;
}

// Sets only these three fields; the others keep their defaults, so whether isPlain() accepts the
// result depends on those defaults too.
ScreenshotFrame ScreenshotFrame::plain() {
    ScreenshotFrame look;
    look.padding = 0;
    look.cornerRadius = 0;
    look.shadow = false;
    return look;
}

// One thirty-sixth of the width, held between 24 and 64: 1440 gives 40. The limits meet the
// formula exactly, as 864 / 36 = 24 and 2304 / 36 = 64, so the height does not jump. The renderer
// calls this with the same width as layout(), which keeps the drawn bar and the reserved room
// equal.
qint64 ScreenshotFrame::barHeight(qint64 width) const {
    if (!window && browser == CaptureBrowserFrame::none)
        return 0;
    if (width >= 2304)
        return 64;
    if (width < 864)
        return 24;
    return width / 36;
}

ScreenshotFrame::Layout ScreenshotFrame::layout(qint64 w, qint64 h) const {
    Layout result;
    result.bar = barHeight(w);
    const qint64 windowed = h + result.bar;
    const qint64 m = std::min(w, windowed);
    // Padding is a percentage of the shorter side, bar included. 1600 by 900 without a bar at
    // padding 10 gets 90 on each side, a canvas of 1780 by 1080.
    qint64 p = roundAway(static_cast<double>(padding) * static_cast<double>(m) / 100.0);
    if (shadow && background == 0 && fill == CaptureBackgroundFill::palette)
        p = std::max(p, m / 25); // room for the shadow even with no padding asked for
    qint64 width = w + 2 * p;
    qint64 height = windowed + 2 * p;
    const double ratio = aspectRatios[std::clamp<qint64>(aspect, 0, 8)];
    if (ratio > 0 && height > 0) {
        // Only ever widens or heightens, so the padding is never cut into. For 1780 by 1080, 16:9
        // is wider than the present 1.65, so the width grows to 1920; a square keeps the width and
        // grows the height to 1780.
        if (ratio > static_cast<double>(width) / static_cast<double>(height))
            width = roundAway(ratio * static_cast<double>(height));
        else
            height = roundAway(static_cast<double>(width) / ratio);
    }
    result.width = width;
    result.height = height;
    // imageScale shrinks the picture but not the canvas, and the room this frees is what
    // pictureRect() shares out by position.
    result.pictureWidth = static_cast<double>(imageScale) / 100.0 * static_cast<double>(w);
    result.pictureHeight = static_cast<double>(imageScale) / 100.0 * static_cast<double>(windowed);
    return result;
}

// Positions are percentages of the free room from the top left: 0 touches the left or top edge, 50
// centres, 100 touches the right or bottom. With 400 free pixels and positionY 25, 300 stay below
// the picture and 100 above. A picture larger than the canvas has no free room and starts at x =
// 0.
QRectF ScreenshotFrame::pictureRect(const Layout& layout) const {
    const double freeX = std::max(static_cast<double>(layout.width) - layout.pictureWidth, 0.0);
    const double freeY = std::max(static_cast<double>(layout.height) - layout.pictureHeight, 0.0);
    const double x = static_cast<double>(positionX) / 100.0 * freeX;
    const double fromBottom = static_cast<double>(100 - positionY) / 100.0 * freeY;
    return {x, static_cast<double>(layout.height) - fromBottom - layout.pictureHeight, layout.pictureWidth,
            layout.pictureHeight};
}

QByteArray ScreenshotFrame::toJson() const { return QJsonDocument(toJsonObject()).toJson(QJsonDocument::Compact); }

// Writes each key even when it holds a default, because fromJsonObject() refuses a look that lacks
// one. Only the two pictures may be missing.
QJsonObject ScreenshotFrame::toJsonObject() const {
    QJsonObject o{
        {QStringLiteral("background"), background},
        {QStringLiteral("padding"), padding},
        {QStringLiteral("cornerRadius"), cornerRadius},
        {QStringLiteral("shadow"), shadow},
        {QStringLiteral("aspect"), aspect},
        {QStringLiteral("window"), window},
        {QStringLiteral("fill"), rawValue(fill)},
        {QStringLiteral("color"), static_cast<qint64>(color)},
        {QStringLiteral("secondColor"), static_cast<qint64>(secondColor)},
        {QStringLiteral("backgroundBlur"), backgroundBlur},
        {QStringLiteral("noise"), noise},
        {QStringLiteral("borderWidth"), borderWidth},
        {QStringLiteral("borderColor"), static_cast<qint64>(borderColor)},
        {QStringLiteral("shadowOpacity"), shadowOpacity},
        {QStringLiteral("shadowBlur"), shadowBlur},
        {QStringLiteral("shadowX"), shadowX},
        {QStringLiteral("shadowY"), shadowY},
        {QStringLiteral("browser"), rawValue(browser)},
        {QStringLiteral("browserURL"), browserURL},
        {QStringLiteral("browserTitle"), browserTitle},
        {QStringLiteral("imageScale"), imageScale},
        {QStringLiteral("positionX"), positionX},
        {QStringLiteral("positionY"), positionY},
        {QStringLiteral("rotationX"), rotationX},
        {QStringLiteral("rotationY"), rotationY},
        {QStringLiteral("rotationZ"), rotationZ},
        {QStringLiteral("watermark"), watermark},
        {QStringLiteral("watermarkSize"), watermarkSize},
        {QStringLiteral("watermarkOpacity"), watermarkOpacity},
        {QStringLiteral("watermarkPosition"), watermarkPosition},
        {QStringLiteral("sceneShadow"), rawValue(sceneShadow)},
        {QStringLiteral("sceneOpacity"), sceneOpacity},
        {QStringLiteral("sceneOverlay"), sceneOverlay},
    };
    // An absent picture has no key at all. Bytes go in as Base64, since a JSON string cannot carry
    // them raw.
    if (backgroundImage)
        o.insert(QStringLiteral("backgroundImage"), QString::fromLatin1(backgroundImage->toBase64()));
    if (watermarkImage)
        o.insert(QStringLiteral("watermarkImage"), QString::fromLatin1(watermarkImage->toBase64()));
    return o;
}

std::expected<ScreenshotFrame, QString> ScreenshotFrame::fromJson(const QByteArray& data) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(QStringLiteral("The look is not a JSON object."));
    return fromJsonObject(document.object());
}

std::expected<ScreenshotFrame, QString> ScreenshotFrame::fromJsonObject(const QJsonObject& o) {
    QString failed;
    // Keeps the first failure only, so the message names the earliest bad key in the order of the
    // reads below. Reading goes on after it, and the half-filled look is dropped at the end.
    const auto fail = [&failed](const QString& key) {
        if (failed.isEmpty())
            failed = QStringLiteral("The look has no valid “%1”.").arg(key);
    };
    // Whole numbers only, read as 64-bit integers: a double would round those past 2^53. Two
    // fallbacks tell a whole number in range from a fraction or one past 64 bits.
    const auto integer = [&](const char* key, qint64 low, qint64 high, qint64& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        // A value of 2.5 gives back both fallbacks, 0 and 1, which differ, so it is refused; 7
        // gives 7 twice. A missing key fails isDouble().
        const qint64 value = v.toInteger(0);
        if (!v.isDouble() || value != v.toInteger(1) || value < low || value > high)
            return fail(QLatin1String(key));
        out = value;
    };
    // Accepts any 64-bit number: a padding of 900 is read here without complaint and refused later
    // by isValid().
    const auto whole = [&](const char* key, qint64& out) {
        integer(key, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), out);
    };
    const auto colour = [&](const char* key, quint32& out) {
        qint64 value = 0;
        integer(key, 0, 4294967295LL, value);
        out = static_cast<quint32>(value);
    };
    const auto flag = [&](const char* key, bool& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool())
            return fail(QLatin1String(key));
        out = v.toBool();
    };
    const auto text = [&](const char* key, QString& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            return fail(QLatin1String(key));
        out = v.toString();
    };
    // A missing key and an explicit null both mean no picture, but any other value that is not
    // text is an error.
    const auto picture = [&](const char* key, std::optional<QByteArray>& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return;
        if (!v.isString())
            return fail(QLatin1String(key));
        // Stops at the first bad character; the lenient default would skip it and yield damaged
        // picture bytes.
        auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return fail(QLatin1String(key));
        out = *decoded;
    };
    // E is deduced from the field, so one reader serves all three enums. An unknown name makes
    // `from` return nothing and counts as a failure, rather than falling back to a default.
    const auto choice = [&]<typename E>(const char* key, E& out, std::optional<E> (*from)(const QString&)) {
        const QJsonValue v = o.value(QLatin1String(key));
        const auto value = v.isString() ? from(v.toString()) : std::nullopt;
        if (!value)
            return fail(QLatin1String(key));
        out = *value;
    };

    ScreenshotFrame f;
    whole("background", f.background);
    whole("padding", f.padding);
    whole("cornerRadius", f.cornerRadius);
    flag("shadow", f.shadow);
    whole("aspect", f.aspect);
    flag("window", f.window);
    choice("fill", f.fill, &captureBackgroundFillFrom);
    colour("color", f.color);
    colour("secondColor", f.secondColor);
    picture("backgroundImage", f.backgroundImage);
    whole("backgroundBlur", f.backgroundBlur);
    whole("noise", f.noise);
    whole("borderWidth", f.borderWidth);
    colour("borderColor", f.borderColor);
    whole("shadowOpacity", f.shadowOpacity);
    whole("shadowBlur", f.shadowBlur);
    whole("shadowX", f.shadowX);
    whole("shadowY", f.shadowY);
    choice("browser", f.browser, &captureBrowserFrameFrom);
    text("browserURL", f.browserURL);
    text("browserTitle", f.browserTitle);
    whole("imageScale", f.imageScale);
    whole("positionX", f.positionX);
    whole("positionY", f.positionY);
    whole("rotationX", f.rotationX);
    whole("rotationY", f.rotationY);
    whole("rotationZ", f.rotationZ);
    text("watermark", f.watermark);
    picture("watermarkImage", f.watermarkImage);
    whole("watermarkSize", f.watermarkSize);
    whole("watermarkOpacity", f.watermarkOpacity);
    whole("watermarkPosition", f.watermarkPosition);
    choice("sceneShadow", f.sceneShadow, &captureSceneShadowFrom);
    whole("sceneOpacity", f.sceneOpacity);
    flag("sceneOverlay", f.sceneOverlay);
    // Checked once after all the reads, so a look is returned only when every key was good.
    if (!failed.isEmpty())
        return std::unexpected(failed);
    return f;
}

} // namespace talvorn
