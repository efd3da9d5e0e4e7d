#pragma once

#include <QString>
#include <optional>
#include <span>

// The switcher's choices. Each is stored and exchanged as its raw value, which is the case name; a
// text that is none of them decodes to nothing. The case order is the order in which all cases are
// listed (and offered by the settings).
namespace talvorn {

// Most recently focused first; by application name then title; front to back.
enum class SwitcherOrder { recent, alphabetical, stacking };
// Every application's windows; only the frontmost application's; every application but that one.
enum class SwitcherAppScope { all, current, other };
// Every display; the display under the pointer; the display of the active window.
enum class SwitcherScreenScope { all, pointer, active };
// Window previews, application icons, or a compact list.
enum class SwitcherPresentation { thumbnails, icons, list };
// Releasing the shortcut's modifiers picks the highlighted window, or Return or a click must.
enum class SwitcherConfirmation { release, explicit_ };

QString toString(SwitcherOrder value);
QString toString(SwitcherAppScope value);
QString toString(SwitcherScreenScope value);
QString toString(SwitcherPresentation value);
QString toString(SwitcherConfirmation value);

std::optional<SwitcherOrder> switcherOrderFromString(const QString& raw);
std::optional<SwitcherAppScope> switcherAppScopeFromString(const QString& raw);
std::optional<SwitcherScreenScope> switcherScreenScopeFromString(const QString& raw);
std::optional<SwitcherPresentation> switcherPresentationFromString(const QString& raw);
std::optional<SwitcherConfirmation> switcherConfirmationFromString(const QString& raw);

std::span<const SwitcherOrder> allSwitcherOrders();
std::span<const SwitcherAppScope> allSwitcherAppScopes();
std::span<const SwitcherScreenScope> allSwitcherScreenScopes();
std::span<const SwitcherPresentation> allSwitcherPresentations();
std::span<const SwitcherConfirmation> allSwitcherConfirmations();

} // namespace talvorn
