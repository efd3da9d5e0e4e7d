#pragma once

#include "TALVORN/shell/mainwindow/MenuBarValueKind.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace talvorn {

// How one value item looks in the menu bar. AI providers are kept by their stored names.
struct MenuBarLook {
    enum class Style { stacked, icon, value, meter, graph };

    Style style = Style::stacked;
    bool colored = false;
    std::optional<QString> label;
    bool onlyWhenActive = false;
    std::optional<QStringList> providers;

    // The look a kind has until the user changes it.
    static MenuBarLook standard(MenuBarValueKind kind);

    QJsonObject toJson() const;
    // Fails with a sentence on a missing field, a value of the wrong type or an unknown style.
    static std::expected<MenuBarLook, QString> fromJson(const QJsonObject& object);

    friend bool operator==(const MenuBarLook&, const MenuBarLook&) = default;
};

} // namespace talvorn
