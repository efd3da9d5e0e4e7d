#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace talvorn {

// One find-and-replace rule of clean paste, applied after every other step.
struct CleanPasteReplacement {
    QUuid id = QUuid::createUuid();
    // Text to find, or a regular expression (ICU syntax) when isPattern is on. Empty does nothing.
    QString find;
    // Replacement text, or a template ("$1" inserts group 1) when isPattern is on.
    QString replace;
    bool isPattern = false;
    bool isOn = true;

    bool operator==(const CleanPasteReplacement&) const = default;

    // {"id", "find", "replace", "isPattern", "isOn"} in that order.
    QByteArray toJson() const;
    // Every key required with its kind.
    static std::optional<CleanPasteReplacement> fromJson(const QJsonObject& object);
};

} // namespace talvorn
