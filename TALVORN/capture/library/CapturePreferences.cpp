/*
 * Reads, checks and stores the capture settings as one compact JSON record in the defaults store.
 * Loading passes through three gates: the stored value's type and size, the kinds of its keys, and
 * then the permitted values; failing one of them gives the defaults for every setting. Saving
 * applies the value check first, then runs the same loading gates on what is already stored to
 * decide whether that must be set aside before it is overwritten. A new setting therefore needs
 * its place in toJson(), fromJson() and, if its values are restricted, isValid().
 */
#include "TALVORN/capture/library/CapturePreferences.h"

#include "platform/defaults/Defaults.h"

#include <cmath>
#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {
namespace {

bool isOneOf(int value, std::initializer_list<int> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// The limit counts UTF-8 bytes, not characters: "é" takes two, so 512 of them just fit 1024. An
// unset text passes.
bool fitsBytes(const std::optional<QString>& text, qsizetype limit) {
    return !text || text->toUtf8().size() <= limit;
}

// Reads one key: nothing to do when it is missing or null; false when it holds another kind.
template <typename T, typename Read>
bool readKey(const QJsonObject& object, const char* name, T& field, Read read) {
    // A missing key leaves the field as it was, which is how the defaults of a fresh record
    // survive.
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isUndefined() || value.isNull())
        return true;
    // The outer optional says whether decoding worked. For a field that is itself optional, T is
    // the optional type, so a failed read stays distinct from an unset value.
    const std::optional<T> decoded = read(value);
    if (!decoded)
        return false;
    field = *decoded;
    return true;
}

// Numbers are not taken for switches: 0 and 1 fail here.
std::optional<bool> asBool(const QJsonValue& value) {
    return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
}
// JSON numbers arrive as doubles, so 5.0 is accepted and 5.5 is not. The range test is written as
// a negation so that a NaN, for which both comparisons are false, is refused too.
std::optional<int> asInt(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range first: converting a number past any integer's reach is itself undefined.
    if (!(number >= -2147483648.0 && number <= 2147483647.0) || number != std::trunc(number))
        return std::nullopt;
    return static_cast<int>(number);
}
// Returns an optional in an optional to match the optional text fields that readKey() fills.
std::optional<std::optional<QString>> asText(const QJsonValue& value) {
    return value.isString() ? std::optional<std::optional<QString>>(value.toString()) : std::nullopt;
}

} // namespace

// Tests the restricted numbers and the text lengths only; switches and enumerations are not looked
// at. The member defaults must stay within these lists, because load() falls back to them and
// save() drops a record that fails here.
bool CapturePreferences::isValid() const {
    return isOneOf(timer, {0, 3, 5, 10}) && isOneOf(cardSeconds, {0, 4, 8, 15, 30})
           && isOneOf(framesPerSecond, {30, 60}) && isOneOf(maximumMinutes, {5, 10, 30, 60})
           && fitsBytes(folderPath, 1024) && fitsBytes(bubbleCameraID, 512);
}

// Writes every setting, defaults included, except the two optional texts, whose keys are left out
// when unset. It does not test the values; save() does that beforehand.
QByteArray CapturePreferences::toJson() const {
    QJsonObject object;
    if (folderPath)
        object.insert(QStringLiteral("folderPath"), *folderPath);
    object.insert(QStringLiteral("timer"), timer);
    object.insert(QStringLiteral("showsCursor"), showsCursor);
    object.insert(QStringLiteral("copiesScreenshots"), copiesScreenshots);
    object.insert(QStringLiteral("opensEditor"), opensEditor);
    object.insert(QStringLiteral("cardSeconds"), cardSeconds);
    object.insert(QStringLiteral("videoQuality"), rawValue(videoQuality));
    object.insert(QStringLiteral("framesPerSecond"), framesPerSecond);
    object.insert(QStringLiteral("systemAudio"), systemAudio);
    object.insert(QStringLiteral("microphone"), microphone);
    object.insert(QStringLiteral("showsClicks"), showsClicks);
    object.insert(QStringLiteral("hidesDesktopIcons"), hidesDesktopIcons);
    object.insert(QStringLiteral("showsKeystrokes"), showsKeystrokes);
    object.insert(QStringLiteral("maximumMinutes"), maximumMinutes);
    object.insert(QStringLiteral("cameraBubble"), cameraBubble);
    object.insert(QStringLiteral("showsHowTo"), showsHowTo);
    object.insert(QStringLiteral("lastMode"), rawValue(lastMode));
    object.insert(QStringLiteral("showsTalvorn"), showsTalvorn);
    if (bubbleCameraID)
        object.insert(QStringLiteral("bubbleCameraID"), *bubbleCameraID);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<CapturePreferences> CapturePreferences::fromJson(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // Starts from the defaults, so each key that is absent keeps its default value.
    CapturePreferences p;
    const auto quality = [](const QJsonValue& value) -> std::optional<CaptureVideoQuality> {
        return value.isString() ? captureVideoQualityFrom(value.toString()) : std::nullopt;
    };
    // The chain stops at the first key of a wrong kind. The half-filled record is then discarded,
    // so a caller never sees a mix of stored and default values caused by an error.
    const bool strict = readKey(object, "folderPath", p.folderPath, asText) && readKey(object, "timer", p.timer, asInt)
                        && readKey(object, "showsCursor", p.showsCursor, asBool)
                        && readKey(object, "copiesScreenshots", p.copiesScreenshots, asBool)
                        && readKey(object, "opensEditor", p.opensEditor, asBool)
                        && readKey(object, "cardSeconds", p.cardSeconds, asInt)
                        && readKey(object, "videoQuality", p.videoQuality, quality)
                        && readKey(object, "framesPerSecond", p.framesPerSecond, asInt)
                        && readKey(object, "systemAudio", p.systemAudio, asBool)
                        && readKey(object, "microphone", p.microphone, asBool)
                        && readKey(object, "showsClicks", p.showsClicks, asBool)
                        && readKey(object, "maximumMinutes", p.maximumMinutes, asInt)
                        && readKey(object, "cameraBubble", p.cameraBubble, asBool)
                        && readKey(object, "showsHowTo", p.showsHowTo, asBool)
                        && readKey(object, "showsTalvorn", p.showsTalvorn, asBool)
                        && readKey(object, "bubbleCameraID", p.bubbleCameraID, asText);
    if (!strict)
        return std::nullopt;
    // Three keys forgive a bad value: older versions wrote them in other forms.
    if (!readKey(object, "hidesDesktopIcons", p.hidesDesktopIcons, asBool))
        p.hidesDesktopIcons = false;
    if (!readKey(object, "showsKeystrokes", p.showsKeystrokes, asBool))
        p.showsKeystrokes = false;
    const auto mode = [](const QJsonValue& value) -> std::optional<CaptureMode> {
        return value.isString() ? captureModeFrom(value.toString()) : std::nullopt;
    };
    // A bad mode costs only the mode: "lastMode": 7 gives screenshot and keeps the rest, whereas
    // "timer": "5" rejects the whole record.
    if (!readKey(object, "lastMode", p.lastMode, mode))
        p.lastMode = CaptureMode::screenshot;
    return p;
}

namespace {
// The one test of whether a stored value is usable, shared by load() and save(), so what load()
// would ignore is exactly what save() sets aside.
std::optional<CapturePreferences> loadStored(const QVariant& stored) {
    // Only a byte array counts; the same JSON stored as a string is refused.
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QByteArray data = stored.toByteArray();
    // Tested before parsing, so an oversized value is never decoded.
    if (data.size() > CapturePreferences::maximumStoredBytes)
        return std::nullopt;
    std::optional<CapturePreferences> decoded = CapturePreferences::fromJson(data);
    // Adds the value test that fromJson() leaves out: a timer of 7 decodes, but is refused here.
    if (!decoded || !decoded->isValid())
        return std::nullopt;
    return decoded;
}
} // namespace

CapturePreferences CapturePreferences::load(const platform::Defaults& defaults) {
    if (const std::optional<QVariant> stored = defaults.value(key))
        if (std::optional<CapturePreferences> loaded = loadStored(*stored))
            return *loaded;
    // Reached both when nothing is stored and when the stored value was refused.
    return {};
}

void CapturePreferences::save(const CapturePreferences& preferences, platform::Defaults& defaults) {
    if (!preferences.isValid())
        return;
    // Set aside only if something is stored, it does not load, and the recovery key is still free.
    // A value kept earlier is therefore not replaced by a later bad one. This has to come before
    // the write below, which overwrites the stored value.
    if (const std::optional<QVariant> stored = defaults.value(key); stored && !loadStored(*stored)
                                                                     && !defaults.value(recoveryKey))
        defaults.setValue(recoveryKey, *stored);
    defaults.setValue(key, preferences.toJson());
}

} // namespace talvorn
