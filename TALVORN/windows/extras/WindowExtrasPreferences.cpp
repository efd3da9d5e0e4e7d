/*
 * Turns the window extras' settings into compact JSON and back. Decoding starts from a default
 * record and overwrites a field only when the stored value has the right type, so one bad entry
 * does not cost the others. The trigger is stored as text with a version number beside it, which
 * lets decoding tell older records apart and correct their trigger.
 */
#include "TALVORN/windows/extras/WindowExtrasPreferences.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

namespace talvorn {

QString WindowExtrasPreferences::rawValue(PaletteTrigger trigger) {
    switch (trigger) {
    case PaletteTrigger::rightClick:
        return QStringLiteral("rightClick");
    case PaletteTrigger::option:
        return QStringLiteral("option");
    case PaletteTrigger::rest:
        return QStringLiteral("rest");
    }
    return QStringLiteral("rightClick");
}

std::optional<WindowExtrasPreferences::PaletteTrigger>
WindowExtrasPreferences::triggerFromRaw(const QString& raw) {
    // Compares against rawValue so that both directions share one set of names. A new trigger has
    // to be added to this list as well, or its stored name would not be recognised.
    for (PaletteTrigger trigger :
         {PaletteTrigger::rightClick, PaletteTrigger::option, PaletteTrigger::rest}) {
        if (rawValue(trigger) == raw)
            return trigger;
    }
    return std::nullopt;
}

QJsonObject WindowExtrasPreferences::toJson() const {
    // Writes the current version and not the record's own triggerVersion. It has to be at least 2,
    // or decode would turn a saved "rest" into a right click.
    return QJsonObject{
        {QStringLiteral("greenButtonPalette"), greenButtonPalette},
        {QStringLiteral("paletteTrigger"), rawValue(paletteTrigger)},
        {QStringLiteral("triggerVersion"), currentTriggerVersion},
        {QStringLiteral("revealAtEdge"), revealAtEdge},
        {QStringLiteral("peek"), peek},
    };
}

QByteArray WindowExtrasPreferences::toJsonData() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<WindowExtrasPreferences> WindowExtrasPreferences::decode(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    WindowExtrasPreferences preferences;

    const QJsonValue palette = object.value(QStringLiteral("greenButtonPalette"));
    if (palette.isBool())
        preferences.greenButtonPalette = palette.toBool();

    const QJsonValue trigger = object.value(QStringLiteral("paletteTrigger"));
    // An unknown name becomes a right click, while a missing or non-text value keeps the default.
    if (trigger.isString())
        preferences.paletteTrigger = triggerFromRaw(trigger.toString()).value_or(PaletteTrigger::rightClick);

    // Before version 2, "rest" was what an unset trigger fell back to; it opens the palette together
    // with the desktop's own menu, so those records go to a right click.
    const QJsonValue version = object.value(QStringLiteral("triggerVersion"));
    // Only whole numbers from 2 up count: 2 and 3 pass, while 1, 2.5 or a missing version do not.
    const bool versioned = version.isDouble() && std::isfinite(version.toDouble()) &&
                           version.toDouble() == std::floor(version.toDouble()) && version.toDouble() >= 2;
    if (!versioned && preferences.paletteTrigger == PaletteTrigger::rest)
        preferences.paletteTrigger = PaletteTrigger::rightClick;

    const QJsonValue reveal = object.value(QStringLiteral("revealAtEdge"));
    if (reveal.isBool())
        preferences.revealAtEdge = reveal.toBool();

    const QJsonValue peek = object.value(QStringLiteral("peek"));
    if (peek.isDouble()) {
        const double value = peek.toDouble();
        // Out-of-range numbers are pulled to the nearer limit and not rejected.
        preferences.peek = std::isfinite(value) ? std::clamp(value, smallestPeek, largestPeek) : 10;
    }
    preferences.triggerVersion = currentTriggerVersion;
    return preferences;
}

} // namespace talvorn
