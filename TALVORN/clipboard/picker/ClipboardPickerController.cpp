/*
 * Runs a keyboard-driven clipboard picker, from the global shortcut to the paste into the window
 * that was in front. showPicker() stores that window in m_target, and keys then move a selection
 * over results(), which is computed afresh from the library and the query on each call. choose()
 * closes the panel, and deliver() starts a coroutine that waits for the earlier delivery, copies
 * the record, brings the target forward and sends the paste. After each wait the coroutines check
 * a QPointer, because the controller may be gone by then.
 */
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardCopy.h"
#include "TALVORN/clipboard/store/ClipboardPayload.h"
#include "TALVORN/kit/TypedReplacement.h"
#include "platform/defaults/Defaults.h"
#include "platform/input/KeySender.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QPointer>
#include <algorithm>

namespace talvorn {

// The registry is moved out before the rest of the struct moves into m_hooks, which relies on the
// members' declaration order. m_hooks.registry is null from then on; use m_registry.
ClipboardPickerController::ClipboardPickerController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_clipboard(dependencies.clipboard)
    , m_defaults(dependencies.defaults)
    , m_registry(std::move(dependencies.registry))
    , m_keys(dependencies.keys)
    , m_board(dependencies.board)
    , m_hooks(std::move(dependencies)) {
    // A missing value, or one that is not a byte array, leaves the default preferences in place.
    if (const auto stored = m_defaults.value(ClipboardPickerPreferences::defaultsKey);
        stored && stored->typeId() == QMetaType::QByteArray)
        m_preferences = ClipboardPickerPreferences::fromJson(stored->toByteArray());
    QPointer<ClipboardPickerController> self(this);
    m_registry->setOnShortcut([self](const QString& action) {
        if (self)
            self->handleShortcut(action);
    });
}

ClipboardPickerController::~ClipboardPickerController() {
    m_registry->unregisterAll();
}

void ClipboardPickerController::setMessage(std::optional<QString> message) {
    if (m_message == message)
        return;
    m_message = std::move(message);
    emit messageChanged();
}

void ClipboardPickerController::tellNotDelivered(const QString& title, const QString& message) {
    setMessage(message);
    emit notDelivered(title, message);
}

void ClipboardPickerController::setQuery(const QString& query) {
    if (m_query != query) {
        m_query = query;
        emit queryChanged();
    }
    // Outside the if on purpose: showPicker() sets an empty query that may already be empty, and
    // the first row must still be selected.
    setSelection(0);
}

void ClipboardPickerController::setSelection(int selection) {
    if (m_selection == selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

QList<ClipboardEntry> ClipboardPickerController::results() const {
    QList<ClipboardEntry> favorites;
    QList<ClipboardEntry> history;
    for (const ClipboardEntry& entry : m_clipboard.library().entries)
        (entry.isFavorite() ? favorites : history).append(entry);
    const auto newestFirst = [](const ClipboardEntry& a, const ClipboardEntry& b) { return a.createdAt > b.createdAt; };
    // Stable sorting keeps records with equal createdAt in library order, so rows do not swap
    // places between calls.
    std::stable_sort(favorites.begin(), favorites.end(), newestFirst);
    std::stable_sort(history.begin(), history.end(), newestFirst);
    QList<ClipboardEntry> list = favorites + history;
    // Spaces and tabs only: a query is one line.
    QString trimmed = m_query;
    while (!trimmed.isEmpty() && trimmed.front().isSpace() && trimmed.front() != QLatin1Char('\n'))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && trimmed.back().isSpace() && trimmed.back() != QLatin1Char('\n'))
        trimmed.chop(1);
    // A query of spaces alone is empty by now and leaves the list whole.
    if (!trimmed.isEmpty())
        list.removeIf([&](const ClipboardEntry& entry) { return !entry.matches(trimmed); });
    // Cut after filtering, so the limit counts matches: 30 matching favorites and 100 matching
    // history records give all 30 favorites and the newest 50 of the history.
    if (list.size() > resultLimit)
        list.resize(resultLimit);
    return list;
}

std::optional<ClipboardEntry> ClipboardPickerController::selectedEntry() const {
    const QList<ClipboardEntry> list = results();
    if (list.isEmpty())
        return std::nullopt;
    // The library can change while m_selection stays put, so the index may lie past the end.
    // Selection 7 in a list of 5 then falls back to the first row.
    if (m_selection >= 0 && m_selection < list.size())
        return list[m_selection];
    return list.first();
}

void ClipboardPickerController::moveSelection(int delta) {
    const qsizetype count = results().size();
    // With no rows the upper bound below would be -1, under the lower bound 0, which std::clamp
    // does not allow.
    if (count == 0)
        return;
    // Stops at the ends without wrapping: in 10 rows, a step of 8 from row 4 gives 9 downwards and
    // 0 upwards.
    setSelection(int(std::clamp<qsizetype>(m_selection + delta, 0, count - 1)));
}

QPoint ClipboardPickerController::placement(ClipboardPickerPlacement placement, QPoint pointer, QSize panel,
                                            std::optional<QRect> area) {
    const QRect visible = area.value_or(QRect(0, 0, 1440, 900));
    double x = 0;
    double y = 0;
    if (placement == ClipboardPickerPlacement::pointer) {
        x = pointer.x() - 24;
        y = pointer.y() - 16;
    } else {
        x = visible.x() + visible.width() / 2.0 - panel.width() / 2.0;
        // Centred, then raised by 12% of the area's height. A 420 by 500 panel in 1440 by 900 gets
        // x = 720 - 210 = 510 and y = 450 - 250 - 108 = 92.
        y = visible.y() + visible.height() / 2.0 - panel.height() / 2.0 - 0.12 * visible.height();
    }
    // Each axis alone; when the panel does not fit, the far edge wins.
    const double right = visible.x() + visible.width() - panel.width() - 8;
    const double bottom = visible.y() + visible.height() - panel.height() - 8;
    // Nested min and max instead of std::clamp, whose bounds must not cross, as they do when the
    // panel is too large. For the same sizes, a pointer at (1400, 880) asks for (1376, 864) and
    // gets (1012, 392).
    x = std::min(std::max(x, double(visible.x() + 8)), right);
    y = std::min(std::max(y, double(visible.y() + 8)), bottom);
    return QPoint(int(std::lround(x)), int(std::lround(y)));
}

void ClipboardPickerController::showPicker() {
    if (!m_isEnabled || m_isShown)
        return;
    // Read before the panel appears, since the panel may then become the active window itself.
    // Without a window here the delivery ends after the copy.
    m_target = m_hooks.frontWindow ? m_hooks.frontWindow() : std::nullopt;
    setQuery(QString());
    m_isShown = true;
    // A fresh id makes each opening a change that listeners can see, even when the query was empty
    // already.
    m_focusToken = QUuid::createUuid();
    emit focusTokenChanged();
    if (m_hooks.showPanel)
        m_hooks.showPanel(true);
    emit isShownChanged();
}

void ClipboardPickerController::close() {
    if (!m_isShown)
        return;
    // The flag drops before the hook runs, so a hook that calls close() again returns at the check
    // above.
    m_isShown = false;
    if (m_hooks.showPanel)
        m_hooks.showPanel(false);
    emit isShownChanged();
}

bool ClipboardPickerController::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool option = modifiers.testFlag(Qt::AltModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Alt is tested before Shift, so with both held the plain paste wins. The key counts as
        // handled even when the list is empty.
        if (const auto entry = selectedEntry())
            choose(*entry, option ? Choice::plain : shift ? Choice::copy : Choice::paste);
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    case Qt::Key_Down:
        moveSelection(1);
        return true;
    case Qt::Key_PageUp:
        moveSelection(-8);
        return true;
    case Qt::Key_PageDown:
        moveSelection(8);
        return true;
    default:
        break;
    }
    // Returning false leaves plain letters, digits and Backspace to the search field; everything
    // below needs Ctrl.
    if (!command)
        return false;
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        const QList<ClipboardEntry> list = results();
        // The digit key codes are consecutive, so Ctrl+3 gives index 2, the third row. A digit
        // past the end of the list is consumed without a choice.
        const int index = key - Qt::Key_1;
        if (index < list.size())
            choose(list[index], option ? Choice::plain : Choice::paste);
        return true;
    }
    switch (key) {
    case Qt::Key_W:
        close();
        return true;
    case Qt::Key_P:
        if (const auto entry = selectedEntry())
            togglePin(*entry);
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (const auto entry = selectedEntry())
            deleteEntry(*entry);
        return true;
    default:
        return false;
    }
}

std::shared_ptr<ClipboardJob> ClipboardPickerController::choose(const ClipboardEntry& entry, Choice choice) {
    // Copied before close(), which runs a hook and emits a signal: reopening the picker from
    // either would replace m_target.
    const std::optional<Target> target = m_target;
    close();
    return deliver(entry, choice, target);
}

std::shared_ptr<ClipboardJob> ClipboardPickerController::deliver(const ClipboardEntry& entry, Choice choice,
                                                                 std::optional<Target> target) {
    auto job = std::make_shared<ClipboardJob>();
    // Each delivery takes its predecessor's job and leaves its own for the next, forming a chain:
    // C waits for B, and B for A. The job finishes whatever the result, so a failed delivery does
    // not hold up the next.
    std::shared_ptr<ClipboardJob> earlier = std::exchange(m_lastDelivery, job);
    startClipboardWork(deliverAfter(earlier, entry, choice, target), [job](bool) { job->finish(); });
    return job;
}

// The parameters are taken by value because they must outlive the caller's arguments: the
// coroutine goes on after deliver() has returned.
ClipboardAsync<bool> ClipboardPickerController::deliverAfter(std::shared_ptr<ClipboardJob> earlier,
                                                             ClipboardEntry entry, Choice choice,
                                                             std::optional<Target> target) {
    QPointer<ClipboardPickerController> self(this);
    // A delivery that is still waiting to paste would otherwise paste this one's record.
    if (earlier && !earlier->isFinished()) {
        auto pending = std::move(earlier);
        co_await pending;
    }
    if (!self)
        co_return false;
    auto copying = copyForDelivery(entry, choice == Choice::plain);
    const bool copied = co_await copying;
    if (!self || !copied)
        co_return false;
    // The copy is the whole result when only a copy was chosen, pasting is switched off, no window
    // was recorded, or its program has ended. Without an isRunning hook the program counts as
    // running.
    if (choice == Choice::copy || !self->m_preferences.pastes || !target
        || (self->m_hooks.isRunning && !self->m_hooks.isRunning(target->pid))) {
        self->setMessage(QStringLiteral("Copied. Paste with Ctrl+V."));
        co_return true;
    }
    // Asked before activation, so no window is brought forward for a paste that cannot be sent.
    if (!self->m_keys.canPostKeys()) {
        self->tellNotDelivered(QStringLiteral("Copied, Not Pasted"),
                               QStringLiteral("Copied. Press Ctrl+V to paste. To paste for you, TALVORN needs an X11 "
                                              "session that accepts synthetic keys."));
        co_return true;
    }
    if (self->m_keys.focusedWindow() != target->window) {
        if (self->m_hooks.activate)
            self->m_hooks.activate(target->window);
        // A job used as a bridge from callback to coroutine: the callback finishes it, which
        // resumes the co_await below. The callback's bool is dropped because the focus is compared
        // again afterwards.
        auto front = std::make_shared<ClipboardJob>();
        TypedReplacement::whenInFront(self->m_keys, target->window, self, [front](bool) { front->finish(); });
        co_await front;
        if (!self)
            co_return false;
    }
    // Pasting into whatever came forward instead could send the record to the wrong window.
    if (self->m_keys.focusedWindow() != target->window) {
        self->tellNotDelivered(QStringLiteral("Copied, Not Pasted"),
                               QStringLiteral("Copied. The window you were in did not come back to the front, so "
                                              "nothing was pasted; paste with Ctrl+V."));
        co_return true;
    }
    // Keys still held from the choice, such as the Ctrl of Ctrl+3, would mix with the keys sent
    // for the paste. The wait is at most 30 times 50 ms, or 1.5 s, and then the paste goes ahead
    // anyway.
    for (int poll = 0; poll < 30 && self->m_keys.heldModifiers().toInt() != 0; ++poll) {
        auto wait = ClipboardDelay{std::chrono::milliseconds(50)};
        co_await wait;
        if (!self)
            co_return false;
    }
    auto last = ClipboardDelay{std::chrono::milliseconds(40)};
    co_await last;
    if (!self)
        co_return false;
    // In a terminal the record is offered as PRIMARY too, and the user's selection comes back after.
    TypedReplacement::sendPaste(self->m_keys, self->m_board, {target->window, self->m_board.changeCount(), platform::InjectionMark::none});
    self->setMessage(std::nullopt);
    co_return true;
}

ClipboardAsync<bool> ClipboardPickerController::copyForDelivery(ClipboardEntry entry, bool plain) {
    QPointer<ClipboardPickerController> self(this);
    const QString* text = entry.payload.asText();
    const QUrl* link = entry.payload.asLink();
    // Plain applies to text and links only; any other kind falls through to the original-format
    // copy below. Both pointers refer into `entry`, which the coroutine holds by value.
    if (plain && (text || link)) {
        const QString raw = text ? *text : ClipboardPayload::linkText(*link);
        const QString cleaned = m_hooks.cleanText ? m_hooks.cleanText(raw) : raw;
        platform::Pasteboard::Item item;
        ClipboardCopy::addText(item.entries, cleaned);
        // A failed write leaves nothing to paste: say so, and do not paste.
        if (!m_board.write(item)) {
            tellNotDelivered(QStringLiteral("Not Copied"), ClipboardError::of(ClipboardError::Kind::copyFailed).message);
            co_return false;
        }
        // This write went straight to the board, bypassing m_clipboard, so a running monitor is
        // told to treat the change as already seen.
        if (m_clipboard.isMonitoring())
            m_clipboard.takeChangeAsSeen(m_board.changeCount());
        co_return true;
    }
    // A null job means the copy was refused. The first refusal waits for the controller's running
    // task, if there is one, then tries again with the revision read anew; a second one reports
    // the clipboard as busy.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A finished job does not say whether it copied, so success is read from lastCopy() having
        // changed. The old value is taken afresh per attempt, because the task awaited in between
        // may change it too.
        const QUuid before = m_clipboard.lastCopy();
        auto job = m_clipboard.copyEntries({entry.id}, ClipboardCopyFormat::original, QStringLiteral("\n"),
                                           m_clipboard.revision(), true);
        if (job) {
            co_await job;
            if (!self)
                co_return false;
            co_return self->m_clipboard.lastCopy() != before;
        }
        if (attempt == 0) {
            auto running = self->m_clipboard.task();
            if (running && !running->isFinished()) {
                co_await running;
                if (!self)
                    co_return false;
            }
        }
    }
    self->tellNotDelivered(QStringLiteral("Not Copied"), QStringLiteral("The clipboard is busy. Try again."));
    co_return false;
}

// Pinning saves to the first collection; when there are no collections an unpinned record stays as
// it is.
void ClipboardPickerController::togglePin(const ClipboardEntry& entry) {
    if (entry.isFavorite())
        m_clipboard.removeFromFavorites({entry.id}, m_clipboard.revision());
    else if (!m_clipboard.library().collections.isEmpty())
        m_clipboard.saveToFavorites({entry.id}, m_clipboard.library().collections.first().id, m_clipboard.revision());
}

void ClipboardPickerController::deleteEntry(const ClipboardEntry& entry) {
    // Counted before the removal, so it does not matter whether the library has changed when
    // removeEntries() returns. With one row fewer the last index is count - 2: deleting row 4 of 5
    // selects 3, and deleting the only row gives 0.
    const int count = int(results().size());
    m_clipboard.removeEntries({entry.id}, m_clipboard.revision());
    setSelection(std::max(0, std::min(m_selection, count - 2)));
}

QMap<QString, KeyboardShortcut> ClipboardPickerController::shortcutAssignments() const {
    QMap<QString, KeyboardShortcut> assignments;
    for (auto it = m_preferences.shortcuts.cbegin(); it != m_preferences.shortcuts.cend(); ++it)
        assignments.insert(ClipboardPickerPreferences::actionKey(it.key()), it.value());
    return assignments;
}

// Brings the registry in line with the enabled flag, the recording flag, the conflicts and the
// preferences. setEnabled() and setShortcut() do not call it themselves. Conflicting actions are
// withheld from the registry, then added to the states so that they still show as conflicts. When
// disabled or recording, every shortcut is released and the states are empty.
void ClipboardPickerController::registerShortcuts() {
    QMap<QString, GlobalHotKeyRegistrationState> states;
    if (m_isEnabled && !m_recording) {
        QMap<QString, KeyboardShortcut> assignments = shortcutAssignments();
        for (const QString& conflict : std::as_const(m_conflicts))
            assignments.remove(conflict);
        states = m_registry->applyAssignments(assignments);
        for (const QString& conflict : std::as_const(m_conflicts))
            states.insert(conflict, GlobalHotKeyRegistrationState::conflict);
    } else {
        m_registry->unregisterAll();
    }
    if (states != m_shortcutStates) {
        m_shortcutStates = states;
        emit shortcutStatesChanged();
    }
}

void ClipboardPickerController::applyShortcutContext(bool recording, const QSet<QString>& conflicts) {
    // An unchanged context is normally skipped, but a recorded conflict makes the registration run
    // again, as the shortcut may have become free. m_contextApplied lets the first call through
    // even when its arguments equal the initial values.
    const bool anyConflict = std::any_of(m_shortcutStates.cbegin(), m_shortcutStates.cend(), [](GlobalHotKeyRegistrationState state) {
        return state == GlobalHotKeyRegistrationState::conflict;
    });
    if (m_contextApplied && recording == m_recording && conflicts == m_conflicts && !anyConflict)
        return;
    m_contextApplied = true;
    m_recording = recording;
    m_conflicts = conflicts;
    registerShortcuts();
}

void ClipboardPickerController::handleShortcut(const QString& action) {
    if (action == ClipboardPickerPreferences::actionKey(ClipboardShortcutAction::picker)) {
        if (m_isShown)
            close();
        else
            showPicker();
    } else if (action == ClipboardPickerPreferences::actionKey(ClipboardShortcutAction::plainPaste) && m_hooks.pastePlain) {
        m_hooks.pastePlain();
    }
}

void ClipboardPickerController::storePreferences(const ClipboardPickerPreferences& preferences) {
    if (preferences == m_preferences)
        return;
    // The signal goes out before the write to m_defaults, so listeners must read preferences(),
    // not the stored value.
    m_preferences = preferences;
    emit preferencesChanged();
    m_defaults.setValue(ClipboardPickerPreferences::defaultsKey, preferences.toJson());
}

void ClipboardPickerController::setShortcut(ClipboardShortcutAction action, const std::optional<KeyboardShortcut>& shortcut) {
    // Edited as a copy so that storePreferences() can compare it with the current value and skip
    // the signal and the write when nothing changed. Without a shortcut the action leaves the map,
    // and so shortcutAssignments() too.
    ClipboardPickerPreferences changed = m_preferences;
    if (shortcut)
        changed.shortcuts.insert(action, *shortcut);
    else
        changed.shortcuts.remove(action);
    storePreferences(changed);
}

void ClipboardPickerController::setPlacement(ClipboardPickerPlacement placement) {
    ClipboardPickerPreferences changed = m_preferences;
    changed.placement = placement;
    storePreferences(changed);
}

void ClipboardPickerController::setPastes(bool pastes) {
    ClipboardPickerPreferences changed = m_preferences;
    changed.pastes = pastes;
    storePreferences(changed);
}

} // namespace talvorn
