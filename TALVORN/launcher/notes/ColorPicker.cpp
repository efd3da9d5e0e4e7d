/*
 * Carries a screen colour from the sampler to the clipboard and the saved history. pick() gives
 * each request a fresh token, and finishPick() accepts an answer only if it carries the latest
 * one; record() then puts the colour at the head of the history and saves, and copy() writes its
 * text in the chosen format. Components stay unclamped in memory and in the record. The
 * constructor loads that record, which decode() accepts whole or not at all. setFormat() and
 * setHistory() only change state and signal, so their caller must call save() afterwards.
 */
#include "TALVORN/launcher/notes/ColorPicker.h"

#include "platform/capture/ColorSampler.h"
#include "platform/defaults/Defaults.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// Dates are kept as seconds since the first of January 2001 (UTC), as the record has always held them.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

// Halves go away from zero, so 127.5 gives 128.
int roundAway(double value) { return static_cast<int>(std::round(value)); }

int byte(double component) {
    // Written as a negated test so that NaN, which fails every comparison, also ends as 0.
    if (!(component > 0))
        return 0;
    return roundAway(std::min(component, 1.0) * 255);
}

} // namespace

// The card lists its titles in this order and turns a chosen index back into a format through it,
// and fromRawValue() finds only what is listed here.
const std::array<ColorFormat, 3>& ColorFormats::all() {
    static const std::array<ColorFormat, 3> formats{ColorFormat::hex, ColorFormat::rgb, ColorFormat::hsl};
    return formats;
}

// These strings are stored in the saved record; after a rename, decode() would refuse records that
// hold the old one, history included.
QString ColorFormats::rawValue(ColorFormat format) {
    switch (format) {
    case ColorFormat::hex:
        return QStringLiteral("hex");
    case ColorFormat::rgb:
        return QStringLiteral("rgb");
    case ColorFormat::hsl:
        return QStringLiteral("hsl");
    }
    return {};
}

std::optional<ColorFormat> ColorFormats::fromRawValue(const QString& raw) {
    for (ColorFormat format : all())
        if (rawValue(format) == raw)
            return format;
    return std::nullopt;
}

// The CSS titles name the language and the function the text calls.
QString ColorFormats::title(ColorFormat format) {
    switch (format) {
    case ColorFormat::hex:
        return QStringLiteral("HEX");
    case ColorFormat::rgb:
        return QStringLiteral("CSS rgb()");
    case ColorFormat::hsl:
        return QStringLiteral("CSS hsl()");
    }
    return {};
}

// Each sample gets its own id, even when the same colour is picked twice; record() is what merges
// equal colours.
PickedColor PickedColor::fromSample(const platform::SampledColor& sample, const QDateTime& now) {
    return {QUuid::createUuid(), sample.red, sample.green, sample.blue, now};
}

// Works on the raw components. For red 1, green 0.5, blue 0 the lightness is 50, spread and
// divisor are both 1, so saturation is 100, and sector 0.5 gives hue 30.
PickedColor::Hsl PickedColor::hsl() const {
    const double high = std::max({red, green, blue});
    const double low = std::min({red, green, blue});
    const double lightness = (high + low) / 2;
    Hsl result;
    result.lightness = roundAway(lightness * 100);
    // Greys, black and white have no spread to divide by below; they keep hue 0 and saturation 0.
    if (high == low)
        return result;
    const double spread = high - low;
    // Light colours measure their spread against the distance to white: 1, 0.8, 0.8 has lightness
    // 0.9, spread 0.2 and divisor 0.2, hence saturation 100.
    const double divisor = lightness > 0.5 ? 2 - high - low : high + low;
    // Components far outside 0…1 can leave no divisor; such a colour has no saturation to tell.
    result.saturation = divisor != 0 && std::isfinite(spread / divisor) ? roundAway(spread / divisor * 100) : 0;
    double sector = 0;
    // With more blue than green the quotient is negative, so 6 brings it round: red 1, green 0,
    // blue 0.5 gives 5.5, hue 330.
    if (red == high)
        sector = (green - blue) / spread + (green < blue ? 6 : 0);
    else if (green == high)
        sector = (blue - red) / spread + 2;
    else
        sector = (red - green) / spread + 4;
    // Rounding can reach a full turn, which must read as 0: sector 5.995 gives 359.7, then 360,
    // then 0.
    result.hue = ((roundAway(sector * 60) % 360) + 360) % 360;
    return result;
}

QString PickedColor::text(ColorFormat format) const {
    switch (format) {
    case ColorFormat::hex:
        // Always two upper-case digits per component, so 1, 0.5, 0 is #FF8000; record() compares
        // this text to find duplicates.
        return QString::asprintf("#%02X%02X%02X", byte(red), byte(green), byte(blue));
    case ColorFormat::rgb:
        return QStringLiteral("rgb(%1, %2, %3)").arg(byte(red)).arg(byte(green)).arg(byte(blue));
    case ColorFormat::hsl: {
        const Hsl value = hsl();
        // The percent signs after %2 and %3 have no digit behind them, so arg() leaves them in the
        // text.
        return QStringLiteral("hsl(%1, %2%, %3%)").arg(value.hue).arg(value.saturation).arg(value.lightness);
    }
    }
    return {};
}

const QString ColorPickerController::defaultsKey = QStringLiteral("talvorn.colors.v1");

QByteArray ColorPickerController::encode(const Stored& stored) {
    QJsonArray history;
    for (const PickedColor& color : stored.history) {
        const double seconds = referenceDate.msecsTo(color.date) / 1000.0;
        history.append(QJsonObject{{QStringLiteral("id"), color.id.toString(QUuid::WithoutBraces).toUpper()},
                                   {QStringLiteral("red"), color.red},
                                   {QStringLiteral("green"), color.green},
                                   {QStringLiteral("blue"), color.blue},
                                   {QStringLiteral("date"), seconds}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("format"), ColorFormats::rawValue(stored.format)},
                                     {QStringLiteral("history"), history}})
        .toJson(QJsonDocument::Compact);
}

// One bad entry or an unknown format rejects the whole record. The number of entries is not
// checked here; load() cuts the list to the limit.
std::optional<ColorPickerController::Stored> ColorPickerController::decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue format = object.value(QStringLiteral("format"));
    const QJsonValue history = object.value(QStringLiteral("history"));
    if (!format.isString() || !history.isArray())
        return std::nullopt;
    Stored stored;
    // A record saved while the two source-code formats (Swift lines, of no use on this desktop) were
    // offered keeps its history and copies HEX from then on.
    const bool retiredFormat = format.toString() == QLatin1String("nsColor") || format.toString() == QLatin1String("swiftUI");
    const auto parsedFormat = retiredFormat ? std::optional(ColorFormat::hex) : ColorFormats::fromRawValue(format.toString());
    if (!parsedFormat)
        return std::nullopt;
    stored.format = *parsedFormat;
    for (const QJsonValue& entry : history.toArray()) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject color = entry.toObject();
        const QJsonValue id = color.value(QStringLiteral("id"));
        const QJsonValue red = color.value(QStringLiteral("red"));
        const QJsonValue green = color.value(QStringLiteral("green"));
        const QJsonValue blue = color.value(QStringLiteral("blue"));
        const QJsonValue date = color.value(QStringLiteral("date"));
        if (!id.isString() || !red.isDouble() || !green.isDouble() || !blue.isDouble() || !date.isDouble())
            return std::nullopt;
        // Text that is no UUID parses to the null one.
        const QUuid uuid(id.toString());
        if (uuid.isNull())
            return std::nullopt;
        // Rounds to the nearest millisecond, so the division by 1000 in encode() cannot cost one
        // on the way back.
        stored.history.append({uuid, red.toDouble(), green.toDouble(), blue.toDouble(),
                               referenceDate.addMSecs(std::llround(date.toDouble() * 1000))});
    }
    return stored;
}

ColorPickerController::ColorPickerController(platform::Defaults& defaults, platform::Pasteboard& pasteboard,
                                             platform::ColorSampler* sampler, std::function<QDateTime()> now,
                                             QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_pasteboard(pasteboard)
    , m_sampler(sampler)
    , m_now(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); }) {
    load();
}

// Sets the members directly, without signals: it runs in the constructor, before anything can be
// connected.
void ColorPickerController::load() {
    const auto value = m_defaults.value(defaultsKey);
    if (!value)
        return;
    // An unreadable record leaves the defaults; the next save replaces it.
    const auto stored = decode(value->toByteArray());
    if (!stored)
        return;
    m_format = stored->format;
    m_history = stored->history.mid(0, historyLimit);
}

void ColorPickerController::save() {
    (void)m_defaults.setValue(defaultsKey, encode({m_format, m_history}));
}

void ColorPickerController::setFormat(ColorFormat format) {
    if (format == m_format)
        return;
    m_format = format;
    Q_EMIT formatChanged();
}

// Signals even for an equal list, and takes the list as given, without merging or trimming.
void ColorPickerController::setHistory(QList<PickedColor> history) {
    m_history = std::move(history);
    Q_EMIT historyChanged();
}

void ColorPickerController::setPicking(bool picking) {
    if (picking == m_picking)
        return;
    m_picking = picking;
    Q_EMIT pickingChanged();
}

void ColorPickerController::pick() {
    const QDateTime now = m_now();
    // A pick whose sampler never answered is given up after two seconds, so the user is never stuck.
    if (m_picking && m_pickStarted.isValid() && m_pickStarted.msecsTo(now) <= 2000)
        return;
    m_pickStarted = now;
    // The new token makes a late answer to an abandoned pick fail the test in finishPick(). It is
    // set before the sampler is called, so an answer that arrives within that call matches too.
    m_pickToken = QUuid::createUuid();
    const QUuid token = m_pickToken;
    setPicking(true);
    if (!m_sampler) {
        finishPick(token, std::nullopt);
        return;
    }
    // The answer may come after the controller is gone; the guarded pointer is null by then.
    QPointer<ColorPickerController> self(this);
    m_sampler->sample([self, token](std::optional<platform::SampledColor> sample) {
        if (self)
            self->finishPick(token, sample);
    });
}

void ColorPickerController::finishPick(const QUuid& token, const std::optional<platform::SampledColor>& sample) {
    if (token != m_pickToken)
        return;
    // Comes before the test for a sample, so a cancelled pick ends the picking state as well.
    setPicking(false);
    if (!sample)
        return;
    const PickedColor color = PickedColor::fromSample(*sample, m_now());
    record(color);
    copy(color);
}

// Colours count as equal when their hex texts match, so 0.5 and 0.501 (both 80) are one entry; the
// newer one replaces the older and moves to the front.
void ColorPickerController::record(const PickedColor& color) {
    const QString hex = color.hex();
    m_history.removeIf([&hex](const PickedColor& entry) { return entry.hex() == hex; });
    m_history.prepend(color);
    if (m_history.size() > historyLimit)
        m_history.resize(historyLimit);
    Q_EMIT historyChanged();
    save();
}

// A format given here serves this one copy and leaves the current format alone. onPicked runs even
// when the write did not leave us the clipboard; copyFailed and the result tell that.
bool ColorPickerController::copy(const PickedColor& color, std::optional<ColorFormat> format) {
    const QString text = color.text(format.value_or(m_format));
    const bool owned = m_pasteboard.write(platform::Pasteboard::plainTextItem(text));
    if (!owned)
        Q_EMIT copyFailed();
    if (onPicked)
        onPicked(color, text);
    return owned;
}

} // namespace talvorn
