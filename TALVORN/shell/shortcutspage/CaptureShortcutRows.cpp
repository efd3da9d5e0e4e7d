/*
 * Turns the capture coordinator's shortcuts and hot key states into rows for the shortcuts page,
 * and passes edits back to it. The coordinator is fetched from the model on each call and not
 * stored, because it can still be absent; the rows are likewise built afresh each time, and
 * observe tells the page when to ask again.
 */
#include "TALVORN/shell/shortcutspage/CaptureShortcutRows.h"

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/shell/model/AppModel.h"

namespace talvorn {

CaptureShortcutRows::CaptureShortcutRows(AppModel& model)
    : m_model(model) {}

QList<ShortcutCatalogEntry> CaptureShortcutRows::entries() const {
    const CaptureCoordinator* capture = m_model.capture();
    if (!capture)
        return {};
    // Both answers concern the whole screenshots module, so they are read once and shared by all
    // its rows.
    const bool enabled = isModuleEnabled(m_model, TalvornModule::screenshots);
    const bool granted = isPermissionGranted(m_model, TalvornModule::screenshots);
    QList<ShortcutCatalogEntry> entries;
    for (const CaptureShortcutAction action : allCaptureShortcutActions()) {
        // Recording and reading text come with their own tools; until then their keys would do nothing.
        if (!CaptureCoordinator::isPerformable(action))
            continue;
        const ShortcutActionID id = ShortcutActionID::capture(action);
        // Shortcuts are looked up by the action itself, states by its raw value. An action missing
        // from both still gets a row, with no shortcut and the inactive state.
        const auto shortcut = capture->shortcuts().constFind(action);
        entries.append({
            .id = id,
            .title = id.title(),
            .shortcut = shortcut == capture->shortcuts().cend() ? std::nullopt
                                                                 : std::optional<KeyboardShortcut>(shortcut.value()),
            .registration =
                capture->shortcutStates().value(rawValue(action), GlobalHotKeyRegistrationState::inactive),
            .moduleEnabled = enabled,
            .permissionGranted = granted,
            .recording = false,
        });
    }
    return entries;
}

bool CaptureShortcutRows::owns(const ShortcutActionID& action) const {
    return action.kind() == ShortcutActionID::Kind::capture;
}

// An empty `shortcut` is passed on like any other and leaves the action without a key. Success
// means only that the coordinator was given the change; how the registration went shows later in
// the row's state.
std::expected<void, ShortcutPageError>
CaptureShortcutRows::apply(const ShortcutActionID& action, const std::optional<KeyboardShortcut>& shortcut) {
    CaptureCoordinator* capture = m_model.capture();
    const std::optional<CaptureShortcutAction> captureAction = action.captureAction();
    if (!capture || !captureAction)
        return std::unexpected(ShortcutPageError{captureMissingMessage});
    capture->setShortcut(shortcut, *captureAction);
    return {};
}

std::optional<KeyboardShortcut> CaptureShortcutRows::defaultShortcut(const ShortcutActionID& action) const {
    const std::optional<CaptureShortcutAction> captureAction = action.captureAction();
    if (!captureAction)
        return std::nullopt;
    // Held in a local because the iterator below points into it. The coordinator is not consulted,
    // so defaults are available before it is made.
    const QMap<CaptureShortcutAction, KeyboardShortcut> defaults = CaptureShortcutMap::defaults();
    const auto found = defaults.constFind(*captureAction);
    if (found == defaults.cend())
        return std::nullopt;
    return found.value();
}

// The connections are tied to `context` and end when it is destroyed, so whatever `changed`
// captures must live as long as that.
void CaptureShortcutRows::observe(QObject* context, std::function<void()> changed) const {
    QObject::connect(&m_model, &AppModel::moduleStatesChanged, context, changed);
    if (CaptureCoordinator* capture = m_model.capture()) {
        QObject::connect(capture, &CaptureCoordinator::shortcutsChanged, context, changed);
        QObject::connect(capture, &CaptureCoordinator::shortcutStatesChanged, context, changed);
    }
}

} // namespace talvorn
