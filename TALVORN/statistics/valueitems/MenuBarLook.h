#pragma once

#include "TALVORN/statistics/valueitems/MenuBarValueKind.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace talvorn {

// How the user wants one kind of value item to look. Stored per kind in the interface settings by the
// kind's raw value; a kind without a stored look uses `standard`.
struct MenuBarLook {
    enum class Style { stacked, icon, value, meter, graph };

    Style style = Style::stacked;
    // Drawn in the kind's tint (red while alerting) instead of one ink.
    bool colored = false;
    // The user's own short word in place of the caption. Absent differs from empty.
    std::optional<QString> label;
    // Shows the item only while its content is active (honoured for the four extras only).
    bool onlyWhenActive = false;
    // For AI usage: the providers' raw names the meter shows, in order. Absent means the default list
    // and differs from an empty list.
    std::optional<QStringList> providers;

    friend bool operator==(const MenuBarLook&, const MenuBarLook&) = default;

    static MenuBarLook standard(MenuBarValueKind kind);
    // At most 8 characters of label as stored and no provider listed twice.
    bool isValid() const;
    // The label without surrounding spaces and tabs, upper-cased; `fallback` when nothing is left.
    QString captionText(const QString& fallback) const;

    QJsonObject toJson() const;
    // Fails with a sentence when "style", "colored" or "onlyWhenActive" is missing or of the wrong type,
    // or a present "label" or "providers" is neither null nor of its type.
    static std::expected<MenuBarLook, QString> fromJson(const QJsonObject& json);
};

QString rawValue(MenuBarLook::Style style);
std::optional<MenuBarLook::Style> menuBarLookStyle(const QString& raw);
const QList<MenuBarLook::Style>& allMenuBarLookStyles();

} // namespace talvorn
