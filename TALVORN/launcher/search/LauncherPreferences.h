#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// A web shortcut: a keyword typed before the search text opens the template with "{query}" filled in.
struct LauncherQuicklink {
    QUuid id;
    QString name;
    QString keyword;
    QString urlTemplate;

    // The six built-in quicklinks, made once per run so their ids stay the same within it.
    static const QList<LauncherQuicklink>& defaults();

    QJsonObject toJson() const;
    // Fails when a key is missing or of another type; other keys are ignored.
    static std::optional<LauncherQuicklink> fromJson(const QJsonValue& value);

    bool operator==(const LauncherQuicklink&) const = default;
};

// The user's launcher settings, stored as JSON under "talvorn.launcher.v1".
struct LauncherPreferences {
    static constexpr const char* defaultsKey = "talvorn.launcher.v1";
    static constexpr qsizetype mostQuicklinks = 50;

    std::optional<KeyboardShortcut> shortcut;
    std::optional<KeyboardShortcut> emojiShortcut;
    bool apps = true;
    bool commands = true;
    bool calculator = true;
    bool files = true;
    bool clipboard = true;
    bool emoji = true;
    bool scripts = true;
    bool web = true;
    bool settings = true;
    bool bookmarks = true;
    bool windows = true;
    bool currency = true;
    bool dictionary = true;
    QList<LauncherQuicklink> quicklinks = LauncherQuicklink::defaults();
    QString searchTemplate = defaultSearchTemplate();

    static QString defaultSearchTemplate();

    QJsonObject toJson() const;
    QByteArray encoded() const;
    // Key by key from the defaults: a missing or mistyped key keeps its default. Fails only when the
    // data is not a JSON object, with the parser's sentence.
    static std::expected<LauncherPreferences, QString> fromJson(const QByteArray& data);
    static LauncherPreferences fromJsonObject(const QJsonObject& object);

    bool operator==(const LauncherPreferences&) const = default;
};

} // namespace talvorn
