#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// The small value items the application can put beside its own tray item. The raw value keys the
// stored looks and switched-on extras and names the item ("talvorn.value." + raw value).
enum class MenuBarValueKind {
    cpu,
    memory,
    gpu,
    sensor,
    network,
    disk,
    storage,
    power,
    thermal,
    battery,
    aiUsage,
    keepAwake,
    microphone,
    todo,
    timer,
};

// sRGB components out of 255, fully opaque.
struct MenuBarTint {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const MenuBarTint&, const MenuBarTint&) = default;
};

// Every kind, in the order the stored records and pages list them; items are visited in reverse.
const QList<MenuBarValueKind>& allMenuBarValueKinds();
// The kinds whose item works in this build, the only ones a user is offered. A stored look or switch of
// another kind is kept as it is and shows no item.
const QList<MenuBarValueKind>& offeredMenuBarValueKinds();
bool isOffered(MenuBarValueKind kind);

QString rawValue(MenuBarValueKind kind);
// Exact, case-sensitive match of a raw value.
std::optional<MenuBarValueKind> menuBarValueKind(const QString& raw);

// The item's tooltip and its name on the Menu Bar page.
QString title(MenuBarValueKind kind);
// The upper-case caption drawn when the user gave the item no label.
QString shortLabel(MenuBarValueKind kind);
QString symbol(MenuBarValueKind kind);
MenuBarTint tint(MenuBarValueKind kind);
QString panelTitle(MenuBarValueKind kind);
QString panelSymbol(MenuBarValueKind kind);
// Fed by the statistics sampler (the nine kinds from processor to thermal state).
bool needsSystemSampling(MenuBarValueKind kind);

} // namespace talvorn
