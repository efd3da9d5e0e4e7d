/*
 * Stores three switches as compact JSON and tells when a pointer's horizontal track is a shake.
 * The detector is fed one position at a time and remembers the last turning point, the farthest
 * point since, the current direction and the times of the turns that counted. Times must not run
 * backwards, since old turns are dropped by their age.
 */
#include "TALVORN/files/shelf/DropBoxPreferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace talvorn {

DropBoxPreferences DropBoxPreferences::decoded(const QByteArray& data) {
    DropBoxPreferences preferences;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return preferences;
    const QJsonObject object = document.object();
    const auto read = [&object](const char* name, bool fallback) {
        const QJsonValue value = object.value(QLatin1String(name));
        return value.isBool() ? value.toBool() : fallback;
    };
    preferences.opensOnShake = read("opensOnShake", false);
    preferences.opensAtEdge = read("opensAtEdge", false);
    preferences.removesAfterDragOut = read("removesAfterDragOut", true);
    return preferences;
}

// The key names must match those decoded() reads; a mismatch would quietly bring back the default.
QByteArray DropBoxPreferences::encoded() const {
    return QJsonDocument(QJsonObject{{QStringLiteral("opensOnShake"), opensOnShake},
                                     {QStringLiteral("opensAtEdge"), opensAtEdge},
                                     {QStringLiteral("removesAfterDragOut"), removesAfterDragOut}})
        .toJson(QJsonDocument::Compact);
}

bool ShakeDetector::update(double x, double t) {
    if (!anchor) {
        anchor = x;
        extreme = x;
        return false;
    }
    // The anchor stays put until the direction is known, so many tiny steps add up to a start.
    if (direction == 0) {
        if (std::abs(x - *anchor) > startDistance) {
            direction = x > *anchor ? 1 : -1;
            extreme = x;
        }
        return false;
    }
    if (double(direction) * (x - extreme) >= 0) {
        extreme = x;
        return false;
    }
    if (std::abs(x - extreme) <= jitter)
        return false;
    // A swing shorter than the minimum still turns the direction but does not count.
    if (std::abs(extreme - *anchor) >= minimumSwing)
        turns.append(t);
    // From 100 up to 140 and back to 133: the step back of 7 exceeds 6, the swing of 40 counts,
    // and 140 becomes the anchor of a leftward swing.
    anchor = extreme;
    direction = -direction;
    extreme = x;
    turns.removeIf([&](double turn) { return t - turn > within; });
    if (turns.size() < turnsNeeded)
        return false;
    reset();
    return true;
}

void ShakeDetector::reset() {
    anchor.reset();
    extreme = 0;
    direction = 0;
    turns.clear();
}

} // namespace talvorn
