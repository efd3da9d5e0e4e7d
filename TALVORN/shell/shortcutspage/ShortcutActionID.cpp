/*
 * Builds the identity of a shortcut action from a kind and, for some kinds, a payload, and derives
 * module, group, title, validation and label from that pair. The constructor is private and the
 * factories pair each kind with its own payload type, which is why title() and label() dereference
 * the payload without a check. The label serves both as hash input and as owner name in conflict
 * claims, so it has to stay unique per action. A new kind needs a case in module(), groupTitle(),
 * title() and label().
 */
#include "TALVORN/shell/shortcutspage/ShortcutActionID.h"

#include "TALVORN/launcher/textactions/TextActionServices.h"

namespace talvorn {

namespace {

using Kind = ShortcutActionID::Kind;

// groupTitle() and groupOrder() share these constants, so a group's title and its entry in the
// order can't differ in spelling.
const QString windowManagementGroup = QStringLiteral("Window Management");
const QString keepAwakeGroup = QStringLiteral("Keep Awake");
const QString windowSwitcherGroup = QStringLiteral("Window Switcher");
const QString audioDevicesGroup = QStringLiteral("Audio Devices");
const QString screenshotsGroup = QStringLiteral("Screenshots");
const QString clipboardGroup = QStringLiteral("Clipboard");
const QString launcherGroup = QStringLiteral("Launcher");
const QString radialMenuGroup = QStringLiteral("Radial Menu");
const QString textActionsGroup = QStringLiteral("Text Actions");

// Key codes that validationMessage() refuses for the switcher's actions. Return and the keypad's
// Enter have separate codes, so both are listed.
constexpr quint32 returnKey = 36;
constexpr quint32 escapeKey = 53;
constexpr quint32 keypadEnterKey = 76;

QString microphoneTitle(MicrophoneAction action) {
    switch (action) {
    case MicrophoneAction::toggle:
        return QStringLiteral("Toggle Input Mute");
    case MicrophoneAction::talk:
        return QStringLiteral("Hold to Talk");
    case MicrophoneAction::mute:
        return QStringLiteral("Hold to Mute");
    }
    Q_UNREACHABLE();
    return QString();
}

// Inside ShortcutActionID::title() the member's name hides the free title() function, so the call
// has to be made from out here.
QString captureTitle(CaptureShortcutAction action) { return title(action); }

QString clipboardTitle(ClipboardShortcutAction action) {
    switch (action) {
    case ClipboardShortcutAction::picker:
        return QStringLiteral("Open Clipboard at Pointer");
    case ClipboardShortcutAction::plainPaste:
        return QStringLiteral("Paste as Plain Text");
    }
    Q_UNREACHABLE();
    return QString();
}

// Looks the payload up by type alone, without asking for the kind. That works while each payload
// type belongs to one kind: a second kind with a QString payload would make textServiceWord()
// answer for it too. A kind without a payload holds std::monostate and gives none.
template <typename T> std::optional<T> payloadOf(const auto& payload) {
    if (const T* value = std::get_if<T>(&payload))
        return *value;
    return std::nullopt;
}

} // namespace

ShortcutActionID ShortcutActionID::window(WindowArrangement arrangement) {
    return ShortcutActionID(Kind::window, arrangement);
}

ShortcutActionID ShortcutActionID::region(const QUuid& regionID) {
    return ShortcutActionID(Kind::region, regionID);
}

ShortcutActionID ShortcutActionID::microphone(MicrophoneAction action) {
    return ShortcutActionID(Kind::microphone, action);
}

ShortcutActionID ShortcutActionID::capture(CaptureShortcutAction action) {
    return ShortcutActionID(Kind::capture, action);
}

ShortcutActionID ShortcutActionID::clipboard(ClipboardShortcutAction action) {
    return ShortcutActionID(Kind::clipboard, action);
}

// The word is stored without a check; title() copes with one that has no service entry.
ShortcutActionID ShortcutActionID::textService(const QString& word) {
    return ShortcutActionID(Kind::textService, word);
}

std::optional<QString> ShortcutActionID::textServiceWord() const {
    return payloadOf<QString>(m_payload);
}

std::optional<WindowArrangement> ShortcutActionID::arrangement() const {
    return payloadOf<WindowArrangement>(m_payload);
}

std::optional<QUuid> ShortcutActionID::regionID() const {
    return payloadOf<QUuid>(m_payload);
}

std::optional<MicrophoneAction> ShortcutActionID::microphoneAction() const {
    return payloadOf<MicrophoneAction>(m_payload);
}

std::optional<CaptureShortcutAction> ShortcutActionID::captureAction() const {
    return payloadOf<CaptureShortcutAction>(m_payload);
}

std::optional<ClipboardShortcutAction> ShortcutActionID::clipboardAction() const {
    return payloadOf<ClipboardShortcutAction>(m_payload);
}

std::optional<TalvornModule> ShortcutActionID::module() const {
    switch (m_kind) {
    case Kind::window:
    case Kind::region:
        return TalvornModule::windows;
    case Kind::awakeToggle:
    case Kind::awakeEndAll:
        return TalvornModule::awake;
    case Kind::switcher:
    case Kind::currentApp:
        return TalvornModule::switcher;
    case Kind::microphone:
        return TalvornModule::audioDevices;
    case Kind::capture:
        return TalvornModule::screenshots;
    case Kind::clipboard:
        return TalvornModule::clipboard;
    case Kind::textService:
        return TalvornModule::textActions;
    case Kind::launcher:
    case Kind::launcherEmoji:
    case Kind::radial:
        return std::nullopt;
    }
    // Reaching this is undefined behaviour in release builds, so a new kind must get its case
    // above rather than rely on the empty result below.
    Q_UNREACHABLE();
    return std::nullopt;
}

QString ShortcutActionID::groupTitle() const {
    // The six module groups carry their module's title; a test holds the two lists together, since
    // the module titles live with the application model, which this catalogue does not link.
    switch (m_kind) {
    case Kind::window:
    case Kind::region:
        return windowManagementGroup;
    case Kind::awakeToggle:
    case Kind::awakeEndAll:
        return keepAwakeGroup;
    case Kind::switcher:
    case Kind::currentApp:
        return windowSwitcherGroup;
    case Kind::microphone:
        return audioDevicesGroup;
    case Kind::capture:
        return screenshotsGroup;
    case Kind::clipboard:
        return clipboardGroup;
    case Kind::textService:
        return textActionsGroup;
    case Kind::launcher:
    case Kind::launcherEmoji:
        return launcherGroup;
    case Kind::radial:
        return radialMenuGroup;
    }
    Q_UNREACHABLE();
    return QString();
}

// Holds each of the nine titles groupTitle() can return, once. The list is built on the first call
// and lives until the program ends, so callers may keep the reference.
const QStringList& ShortcutActionID::groupOrder() {
    static const QStringList order{windowManagementGroup, keepAwakeGroup,   windowSwitcherGroup,
                                   audioDevicesGroup,     screenshotsGroup, clipboardGroup,
                                   textActionsGroup,      launcherGroup,    radialMenuGroup};
    return order;
}

QString ShortcutActionID::title(const QString& regionName) const {
    switch (m_kind) {
    case Kind::window:
        return arrangementTitle(*arrangement());
    case Kind::region:
        // The id holds only the UUID, so the name comes from the caller: "Desk" gives "Region:
        // Desk", and without a name just the prefix remains.
        return QStringLiteral("Region: ") + regionName;
    case Kind::awakeToggle:
        return QStringLiteral("Toggle a Manual Session");
    case Kind::awakeEndAll:
        return QStringLiteral("End All Sessions");
    case Kind::switcher:
        return QStringLiteral("Switch Windows");
    case Kind::currentApp:
        return QStringLiteral("Switch Current App Windows");
    case Kind::microphone:
        return microphoneTitle(*microphoneAction());
    case Kind::capture:
        return captureTitle(*captureAction());
    case Kind::clipboard:
        return clipboardTitle(*clipboardAction());
    case Kind::launcher:
        return QStringLiteral("Open the Launcher");
    case Kind::launcherEmoji:
        return QStringLiteral("Pick an Emoji");
    case Kind::radial:
        return QStringLiteral("Open the Radial Menu");
    case Kind::textService:
        // When no entry is found for the word, the word itself serves as the title.
        if (const TextServiceEntry* entry = textServiceEntry(*textServiceWord()))
            return QString::fromUtf8(entry->title);
        return *textServiceWord();
    }
    Q_UNREACHABLE();
    return QString();
}

// Tests the general rule before the switcher's own and returns the first message that fits. For a
// valid Alt+Shift+Tab the launcher gets none, while the switcher gets the message about Shift,
// because it needs Shift free to step backward from its keys.
std::optional<QString>
ShortcutActionID::validationMessage(const std::optional<KeyboardShortcut>& shortcut) const {
    // Clearing passes before any rule is tested, and the dereferences below depend on this check.
    if (!shortcut)
        return std::nullopt;
    if (!shortcut->isValid())
        return QStringLiteral("Use a key with Ctrl, Alt, or Super.");
    // The switcher steps backward with Shift, confirms with Return and cancels with Escape.
    if (includesReverse() &&
        (shortcut->modifiers.contains(ShortcutModifiers::shift) || shortcut->keyCode == escapeKey ||
         shortcut->keyCode == returnKey || shortcut->keyCode == keypadEnterKey))
        return QStringLiteral("Keep Shift for switching backward, Return for confirmation, and Escape for "
                              "cancellation. Use a different key with Ctrl, Alt, or Super.");
    return std::nullopt;
}

// The kind's name comes first and the payload follows a dot, so equal payload texts of different
// kinds stay apart: the microphone's toggle becomes "microphone.toggle".
// ShortcutCatalogEntry::conflicts() maps labels back to actions, so two actions sharing a label
// would be mixed up there.
QString ShortcutActionID::label() const {
    switch (m_kind) {
    case Kind::window:
        return QStringLiteral("window.") + rawValue(*arrangement());
    case Kind::region:
        // Upper case without braces, the same text form RegionShortcutRows uses for its state
        // keys.
        return QStringLiteral("region.") + regionID()->toString(QUuid::WithoutBraces).toUpper();
    case Kind::awakeToggle:
        return QStringLiteral("awakeToggle");
    case Kind::awakeEndAll:
        return QStringLiteral("awakeEndAll");
    case Kind::switcher:
        return QStringLiteral("switcher");
    case Kind::currentApp:
        return QStringLiteral("currentApp");
    case Kind::microphone:
        return QStringLiteral("microphone.") + rawValue(*microphoneAction());
    case Kind::capture:
        return QStringLiteral("capture.") + rawValue(*captureAction());
    case Kind::clipboard:
        return QStringLiteral("clipboard.") + rawValue(*clipboardAction());
    case Kind::launcher:
        return QStringLiteral("launcher");
    case Kind::launcherEmoji:
        return QStringLiteral("launcherEmoji");
    case Kind::radial:
        return QStringLiteral("radial");
    case Kind::textService:
        return QStringLiteral("textService.") + *textServiceWord();
    }
    Q_UNREACHABLE();
    return QString();
}

} // namespace talvorn
