/*
 * Words the errors a refused grab returns from the combination alone; nothing here keeps state or
 * checks for a conflict, so the caller picks the error that applies.
 */
#include "platform/hotkeys/HotKeyMessages.h"

#include "platform/hotkeys/VirtualKeyTable.h"

#include <QStringList>

namespace talvorn::platform {

QString HotKeyMessages::combinationText(HotKeyCombination combination) {
    QStringList parts;
    // The order of these tests sets the order of the text, whatever the bit values: modifiers 7 (4
    // + 2 + 1) gives Ctrl+Alt+Super before the key. Bits above 8 add no text.
    if (combination.modifiers & HotKeyCombination::control)
        parts << QStringLiteral("Ctrl");
    if (combination.modifiers & HotKeyCombination::option)
        parts << QStringLiteral("Alt");
    if (combination.modifiers & HotKeyCombination::shift)
        parts << QStringLiteral("Shift");
    if (combination.modifiers & HotKeyCombination::command)
        parts << QStringLiteral("Super");
    const auto key = VirtualKeyTable::find(combination.keyCode);
    parts << (key ? QString::fromLatin1(key->name) : QStringLiteral("key %1").arg(combination.keyCode));
    return parts.join(QLatin1Char('+'));
}

PlatformError HotKeyMessages::unknownKey(HotKeyCombination combination) {
    return {QStringLiteral("TALVORN does not know the key with code %1, so it cannot use it for a global "
                           "shortcut; record the shortcut again.")
                .arg(combination.keyCode)};
}

PlatformError HotKeyMessages::unknownModifiers(HotKeyCombination combination) {
    // The raw value is shown too because combinationText skips unknown bits: 20 (16 + 4) would
    // otherwise read as plain Ctrl.
    return {QStringLiteral("The global shortcut %1 holds modifier keys TALVORN does not know (value %2); "
                           "record the shortcut again.")
                .arg(combinationText(combination))
                .arg(combination.modifiers)};
}

PlatformError HotKeyMessages::takenByAnotherApplication(HotKeyCombination combination) {
    return {QStringLiteral("%1 is already used by another application or by the desktop; free it there "
                           "or choose another shortcut.")
                .arg(combinationText(combination))};
}

// The caller must find this conflict in its own records: X lets one client grab the same key again
// without an error.
PlatformError HotKeyMessages::takenInThisApplication(HotKeyCombination combination) {
    return {QStringLiteral("%1 is already used by another TALVORN shortcut; choose another shortcut.")
                .arg(combinationText(combination))};
}

} // namespace talvorn::platform
