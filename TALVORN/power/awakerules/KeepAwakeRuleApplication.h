#pragma once

#include "TALVORN/power/keepawake/PowerRecordError.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <expected>
#include <optional>

namespace talvorn {

// The application an application rule waits for: its desktop-file id (the "bundle identifier"), the
// location of its desktop entry, and the name shown.
struct KeepAwakeRuleApplication {
    QString bundleIdentifier;
    QUrl url;
    QString name;

    // bundleIdentifier + "|" + the entry's clean path: one application at one place.
    QString id() const;
    // A desktop-file id of 1 to 255 characters that is not TALVORN's own, a file URL of a ".desktop"
    // entry (any letter case), a name of 1 to 256 characters.
    bool isValid() const;

    // The target of a desktop entry the user picked: an application that is shown in menus; none
    // otherwise. `locale` picks the localized name.
    static std::optional<KeepAwakeRuleApplication> fromBundle(const QUrl& url, const QString& locale = {});

    // {"bundleIdentifier", "url", "name"}, all required; reading checks no validity.
    QJsonObject toJson() const;
    static std::expected<KeepAwakeRuleApplication, PowerRecordError> fromJson(const QJsonObject& object);

    friend bool operator==(const KeepAwakeRuleApplication&, const KeepAwakeRuleApplication&) = default;
};

} // namespace talvorn
