// The capture's global shortcuts: loaded from the defaults, registered with the desktop, changed on
// the Shortcuts page, and what each one starts.
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"

#include "TALVORN/capture/coordinator/CaptureCardView.h"
#include "TALVORN/capture/coordinator/CapturePanel.h"
#include "TALVORN/capture/coordinator/CaptureTextCards.h"
#include "platform/defaults/Defaults.h"

#include <QAbstractButton>

namespace talvorn {

void CaptureCoordinator::loadShortcuts() {
    const std::optional<QVariant> stored = m_defaults.value(CaptureShortcutMap::key);
    if (!stored) {
        m_shortcuts = CaptureShortcutMap::defaults();
        return;
    }
    if (stored->typeId() == QMetaType::QByteArray)
        if (const auto decoded = CaptureShortcutMap::decode(stored->toByteArray()))
            m_shortcuts = *decoded;
}

bool CaptureCoordinator::isPerformable(CaptureShortcutAction action) {
    switch (action) {
    case CaptureShortcutAction::bar:
    case CaptureShortcutAction::area:
    case CaptureShortcutAction::window:
    case CaptureShortcutAction::screen:
    case CaptureShortcutAction::scrolling:
    case CaptureShortcutAction::record:
    case CaptureShortcutAction::text:
        return true;
    }
    return false;
}

QMap<QString, KeyboardShortcut> CaptureCoordinator::shortcutAssignments() const {
    QMap<QString, KeyboardShortcut> assignments;
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it)
        if (isPerformable(it.key()))
            assignments.insert(rawValue(it.key()), it.value());
    return assignments;
}

void CaptureCoordinator::applyShortcuts(bool recording, const QSet<QString>& conflicts, bool enabled) {
    QMap<QString, GlobalHotKeyRegistrationState> states;
    if (m_registry && enabled && !recording && !m_shuttingDown) {
        const QMap<QString, KeyboardShortcut> all = shortcutAssignments();
        QMap<QString, KeyboardShortcut> free = all;
        for (const QString& conflict : conflicts)
            free.remove(conflict);
        states = m_registry->applyAssignments(free);
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (conflicts.contains(it.key()))
                states.insert(it.key(), GlobalHotKeyRegistrationState::conflict);
    } else if (m_registry) {
        m_registry->unregisterAll();
    }
    if (states == m_shortcutStates)
        return;
    m_shortcutStates = states;
    emit shortcutStatesChanged();
}

void CaptureCoordinator::setShortcut(const std::optional<KeyboardShortcut>& shortcut, CaptureShortcutAction action) {
    if (shortcut && !shortcut->isValid())
        return;
    QMap<CaptureShortcutAction, KeyboardShortcut> changed = m_shortcuts;
    if (shortcut)
        changed.insert(action, *shortcut);
    else
        changed.remove(action);
    // A stored map that did not load is kept aside once before the new map takes its place.
    if (const std::optional<QVariant> stored = m_defaults.value(CaptureShortcutMap::key);
        stored && (stored->typeId() != QMetaType::QByteArray || !CaptureShortcutMap::decode(stored->toByteArray()))
        && !m_defaults.value(CaptureShortcutMap::recoveryKey))
        m_defaults.setValue(CaptureShortcutMap::recoveryKey, *stored);
    m_defaults.setValue(CaptureShortcutMap::key, CaptureShortcutMap::encode(changed));
    m_shortcuts = changed;
    emit shortcutsChanged();
    if (onShortcutConfigurationChanged)
        onShortcutConfigurationChanged();
}

void CaptureCoordinator::perform(CaptureShortcutAction action) {
    switch (action) {
    case CaptureShortcutAction::bar:
        if (!giveCardTheKeys())
            showCaptureBar();
        return;
    case CaptureShortcutAction::area: beginCapture(CaptureMode::screenshot, CaptureTarget::area); return;
    case CaptureShortcutAction::window: beginCapture(CaptureMode::screenshot, CaptureTarget::window); return;
    case CaptureShortcutAction::screen: beginCapture(CaptureMode::screenshot, CaptureTarget::screen); return;
    case CaptureShortcutAction::scrolling: beginScrollingCapture(); return;
    // Records the screen, or stops and saves the running recording.
    case CaptureShortcutAction::record: beginCapture(CaptureMode::video, CaptureTarget::screen, std::nullopt); return;
    case CaptureShortcutAction::text: beginCapture(CaptureMode::text, CaptureTarget::area); return;
    }
}

bool CaptureCoordinator::giveCardTheKeys() {
    // A notice goes by itself and names no key: the key pressed while one shows (often after "try
    // again") is asking for the bar.
    if (!m_card || m_card->findChild<CaptureNoticeView*>())
        return false;
    // The keys land on the card's first action, as a press of Space or Return there is the likely next
    // step: never on a Close that comes first in the text card's order.
    QWidget* first = nullptr;
    if (const auto* card = m_card->findChild<CaptureCardView*>(); card && !card->tiles().isEmpty())
        first = card->tiles().first();
    else if (const auto* text = m_card->findChild<CaptureTextCardView*>())
        first = text->copyAgainButton();
    if (!m_card->takeKeys(first))
        return false;
    pauseCardDismissal();
    return true;
}

QString CaptureCoordinator::cardArrival(const QString& title) const {
    const auto shortcut = m_shortcuts.constFind(CaptureShortcutAction::bar);
    if (shortcut == m_shortcuts.cend()
        || m_shortcutStates.value(rawValue(CaptureShortcutAction::bar)) != GlobalHotKeyRegistrationState::active)
        return title;
    return QStringLiteral("%1. Press %2 to act on it.").arg(title, shortcut->displayText());
}

} // namespace talvorn
