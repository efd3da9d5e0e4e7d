/*
 * Translates between Qt keys, X keysyms, the stored virtual key codes and the labels shown for
 * them. A Qt key goes through keysymOf() to a keysym and then through the platform's key table to
 * a code; a physical key skips the first step, since keyAtPosition() gets its keysym from the
 * keyboard layout. Both routes meet in virtualKeyCodeOfKeysym(), and both take their label from
 * keyLabel(). A key that some step cannot name gives an empty optional, never a substitute code.
 */
#include "TALVORN/shortcuts/ShortcutKeys.h"

#include <QHash>

#include "platform/hotkeys/VirtualKeyTable.h"
#include "platform/keyboard/KeyPosition.h"

// Keysym values only (the X protocol's numbering), the key names of the platform's table.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <algorithm>

namespace talvorn {

namespace {

// Qt keys below this are Unicode code points of the character the key types.
constexpr int firstSpecialKey = 0x01000000;

// The keysym of a Qt key, where the platform's key table can name it.
std::optional<quint32> keysymOf(int qtKey, bool keypad) {
    // For example 'A' (0x41) becomes 0x61, while '7' (0x37) from the keypad becomes 0xff80 + 0x37
    // = 0xffb7. Space (0x20) is left out and handled below.
    if (qtKey > 0x20 && qtKey <= 0x7e) {
        // The keypad's keysyms are its characters' codes above XK_KP_Space ('*' is XK_KP_Multiply,
        // '7' XK_KP_7, '=' XK_KP_Equal).
        if (keypad)
            return XK_KP_Space + quint32(qtKey);
        // Printable Latin keysyms share the characters' codes; letters are named by their lower case.
        return quint32(QChar(qtKey).toLower().unicode());
    }
    if (qtKey == Qt::Key_Space)
        return keypad ? XK_KP_Space : XK_space;
    // Both numberings run without gaps from F1 to F35, so the offset carries over: F5 is XK_F1 +
    // 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return XK_F1 + quint32(qtKey - Qt::Key_F1);
    // The keypad flag plays no part from here on, so Home pressed on the keypad gives the same
    // keysym as the main Home key. Enter differs from Return because Qt itself reports them as two
    // keys.
    switch (qtKey) {
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: // Shift-Tab
        return XK_Tab;
    case Qt::Key_Backspace:
        return XK_BackSpace;
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Enter:
        return XK_KP_Enter;
    case Qt::Key_Insert:
        return XK_Insert;
    case Qt::Key_Delete:
        return XK_Delete;
    case Qt::Key_Home:
        return XK_Home;
    case Qt::Key_End:
        return XK_End;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Right:
        return XK_Right;
    case Qt::Key_Down:
        return XK_Down;
    case Qt::Key_PageUp:
        return XK_Prior;
    case Qt::Key_PageDown:
        return XK_Next;
    case Qt::Key_Menu:
        return XK_Menu;
    case Qt::Key_VolumeUp:
        return XF86XK_AudioRaiseVolume;
    case Qt::Key_VolumeDown:
        return XF86XK_AudioLowerVolume;
    case Qt::Key_VolumeMute:
        return XF86XK_AudioMute;
    default:
        return std::nullopt;
    }
}

// Keys that type nothing printable, or whitespace, shown as the symbols the application uses for
// them everywhere. Other such keys take the platform table's name ("F5", "Home", "Insert").
std::optional<QString> symbolLabel(quint32 virtualKeyCode) {
    // Chosen by key code, so these labels are the same whatever the key types. They end up in the
    // recorded shortcut; a symbol changed here must also change in displayLabel(), or the bare
    // symbol is shown in place of its word.
    switch (virtualKeyCode) {
    case 36:
        return QStringLiteral("↩");
    case 48:
        return QStringLiteral("⇥");
    case 49:
        return QStringLiteral("Space");
    case 51:
        return QStringLiteral("⌫");
    case 53:
        return QStringLiteral("⎋");
    case 76:
        return QStringLiteral("⌤");
    case 115:
        return QStringLiteral("Home");
    case 116:
        return QStringLiteral("Page Up");
    case 117:
        return QStringLiteral("⌦");
    case 119:
        return QStringLiteral("End");
    case 121:
        return QStringLiteral("Page Down");
    case 123:
        return QStringLiteral("←");
    case 124:
        return QStringLiteral("→");
    case 125:
        return QStringLiteral("↓");
    case 126:
        return QStringLiteral("↑");
    default:
        return std::nullopt;
    }
}

} // namespace

// Turns a stored symbol into the word for display and leaves the stored label alone. A label
// without an entry comes back unchanged, so "↩" becomes "Return" while "←" and "C" stay as they
// are.
QString ShortcutKeys::displayLabel(const QString& keyLabel) {
    static const QHash<QString, QString> words{
        {QStringLiteral("↩"), QStringLiteral("Return")},  {QStringLiteral("⇥"), QStringLiteral("Tab")},
        {QStringLiteral("⌫"), QStringLiteral("Backspace")}, {QStringLiteral("⎋"), QStringLiteral("Esc")},
        {QStringLiteral("⌤"), QStringLiteral("Enter")},    {QStringLiteral("⌦"), QStringLiteral("Delete")},
    };
    return words.value(keyLabel, keyLabel);
}

// Searches the table from the start, so the first entry wins if a keysym is listed more than once.
std::optional<quint32> ShortcutKeys::virtualKeyCodeOfKeysym(quint32 keysym) {
    const auto keys = platform::VirtualKeyTable::keys();
    const auto found = std::find_if(keys.begin(), keys.end(), [&](const platform::VirtualKeyTable::Key& key) {
        return key.keysym == keysym;
    });
    if (found == keys.end())
        return std::nullopt;
    return found->virtualKeyCode;
}

std::optional<quint32> ShortcutKeys::virtualKeyCode(int qtKey, bool keypad) {
    const std::optional<quint32> keysym = keysymOf(qtKey, keypad);
    if (!keysym)
        return std::nullopt;
    return virtualKeyCodeOfKeysym(*keysym);
}

std::optional<ShortcutKeys::RecordedKey> ShortcutKeys::keyAtPosition(const platform::KeyPosition& keyboard,
                                                                     quint32 keycode) {
    // The current layout's own keysym is tried first, then the reference keysym for the same
    // position. The second keeps a key recordable when the layout's keysym is not in the key
    // table. Code and label come from the same keysym, so they cannot describe different keys.
    for (const std::optional<quint32> keysym :
         {keyboard.baseKeysym(keycode), platform::KeyPosition::referenceKeysym(keycode)}) {
        if (!keysym)
            continue;
        const std::optional<quint32> code = virtualKeyCodeOfKeysym(*keysym);
        if (!code)
            continue;
        // The table's keysyms of printable keys are their Latin characters' codes.
        const int character = *keysym > 0x20 && *keysym <= 0x7e ? int(*keysym) : 0;
        // A character of 0 makes keyLabel() skip the typed text and use a symbol or the table's
        // name. A keysym of 0x61 is passed on as it is and becomes the label "A".
        if (const std::optional<QString> label = keyLabel(*code, character))
            return RecordedKey{*code, *label};
    }
    return std::nullopt;
}

// Tries three sources in order: the fixed symbol, the typed character in upper case, the table's
// name. The symbol has to come first for keys such as Space, whose typed character is trimmed away
// to nothing. With no source left the result is empty, and ShortcutCaptureView beeps instead of
// recording the key.
std::optional<QString> ShortcutKeys::keyLabel(quint32 virtualKeyCode, int qtKey) {
    if (const std::optional<QString> symbol = symbolLabel(virtualKeyCode))
        return symbol;
    // Leaves out 0, which stands for no character, and Qt's special keys, whose values are not
    // code points.
    if (qtKey > 0 && qtKey < firstSpecialKey) {
        const char32_t codePoint = char32_t(qtKey);
        const QString typed = QString::fromUcs4(&codePoint, 1).trimmed().toUpper();
        if (!typed.isEmpty() && typed.front().isPrint())
            return typed;
    }
    if (const std::optional<platform::VirtualKeyTable::Key> key =
            platform::VirtualKeyTable::find(virtualKeyCode))
        return QString::fromUtf8(key->name);
    return std::nullopt;
}

// Qt's Meta becomes command and its Control becomes control. Other flags, such as the keypad one,
// are dropped, so they cannot set a bit that isValid() would refuse.
ShortcutModifiers ShortcutKeys::modifiers(Qt::KeyboardModifiers modifiers) {
    quint64 raw = 0;
    if (modifiers.testFlag(Qt::MetaModifier))
        raw |= ShortcutModifiers::command;
    if (modifiers.testFlag(Qt::AltModifier))
        raw |= ShortcutModifiers::option;
    if (modifiers.testFlag(Qt::ControlModifier))
        raw |= ShortcutModifiers::control;
    if (modifiers.testFlag(Qt::ShiftModifier))
        raw |= ShortcutModifiers::shift;
    return ShortcutModifiers(raw);
}

// Lets ShortcutCaptureView pass over the press of a modifier on its own and wait for the key that
// completes the combination, where it would otherwise beep. The lock keys and AltGr are passed
// over in the same way.
bool ShortcutKeys::isModifierKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace talvorn
