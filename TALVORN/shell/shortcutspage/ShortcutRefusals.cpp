/*
 * Finds the global shortcuts whose registration is in conflict and words them as one sentence.
 * collect() asks freshly built page sources for their entries, keeps the ones in conflict, then
 * adds rows it writes itself for the window switcher and Keep Awake. observe() subscribes to the
 * same sources and to signals of the model and the switcher, so that a listener can run collect()
 * again and give the result to sentence(). collect() and sentence() keep nothing between calls.
 */
#include "TALVORN/shell/shortcutspage/ShortcutRefusals.h"

#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/shortcutspage/ShortcutManagerModel.h"
#include "TALVORN/shell/shortcutspage/ShortcutRowSource.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"

namespace talvorn {

namespace {

// A module the model holds no state for counts as off, so its shortcuts are left out.
bool isOn(const AppModel& model, TalvornModule module) {
    const std::optional<ModuleState> state = model.moduleState(module);
    return state && state->isEnabled;
}

} // namespace

QList<ShortcutRefusals::Refusal> ShortcutRefusals::collect(AppModel& model) {
    QList<Refusal> refusals;
    QList<ShortcutCatalogEntry> entries;
    for (const std::unique_ptr<ShortcutRowSource>& source : ShortcutManagerModel::standardSources(model))
        entries.append(source->entries());
    // The entries of all sources go in together and before any filtering, so a clash between two
    // different owners can be found.
    const auto collisions = ShortcutCatalogEntry::conflicts(entries);
    for (const ShortcutCatalogEntry& entry : entries) {
        // The first test also makes the dereference of entry.shortcut below valid.
        if (!entry.shortcut || !entry.moduleEnabled || entry.registration != GlobalHotKeyRegistrationState::conflict)
            continue;
        QString sameKeysAs;
        // An entry without a collision leaves sameKeysAs empty, which sentence() words as keys
        // held by another program.
        const auto others = collisions.constFind(entry.id);
        if (others != collisions.cend()) {
            // The first of them in the page's order, so the line does not change between passes.
            for (const ShortcutCatalogEntry& other : entries) {
                if (others->contains(other.id)) {
                    sameKeysAs = other.title;
                    break;
                }
            }
        }
        refusals.append({entry.title, *entry.shortcut, sameKeysAs});
    }

    if (const WindowSwitcherController* switcher = model.switcher(); switcher && isOn(model, TalvornModule::switcher)) {
        const QMap<QString, KeyboardShortcut>& keys = model.switcherShortcuts();
        const struct {
            QString key;
            QString title;
            GlobalHotKeyRegistrationState state;
        } rows[] = {
            {QStringLiteral("primary"), QStringLiteral("Window Switcher"), switcher->registrationState()},
            {QStringLiteral("currentApp"), QStringLiteral("Window Switcher: Current App"),
             switcher->currentAppRegistrationState()},
        };
        for (const auto& row : rows) {
            const auto key = keys.constFind(row.key);
            // A row without assigned keys is skipped whatever its state. Its sameKeysAs stays
            // empty, because the collisions above were worked out from the page's sources alone.
            if (key != keys.cend() && row.state == GlobalHotKeyRegistrationState::conflict)
                refusals.append({row.title, key.value(), {}, Refusal::Place::switcherSheet});
        }
    }

    if (const KeepAwakeController* awake = model.keepAwakeController(); awake && isOn(model, TalvornModule::awake)) {
        // Without stored shortcuts both rows below get none and are passed over.
        const std::optional<KeepAwakeShortcuts>& keys = awake->preferences().shortcuts;
        const struct {
            QString key;
            QString title;
            std::optional<KeyboardShortcut> shortcut;
        } rows[] = {{QStringLiteral("toggle"), QStringLiteral("Keep Awake: Toggle"), keys ? keys->toggle : std::nullopt},
                    {QStringLiteral("endAll"), QStringLiteral("Keep Awake: End All"), keys ? keys->endAll : std::nullopt}};
        for (const auto& row : rows) {
            if (row.shortcut && awake->shortcutStates().value(row.key) == GlobalHotKeyRegistrationState::conflict)
                refusals.append({row.title, *row.shortcut, {}, Refusal::Place::keepAwakeOptions});
        }
    }
    return refusals;
}

void ShortcutRefusals::observe(AppModel& model, QObject* context, const std::function<void()>& changed) {
    // The sources only connect; the holder keeps them for as long as the connections may call.
    struct Holder final : QObject {
        using QObject::QObject;
        ShortcutManagerModel::Sources sources;
    };
    // As a child of `context` the holder is deleted with it, and the sources go too. Each call
    // makes another holder and another set of connections, so observing twice with one context
    // runs `changed` twice for a signal.
    auto* holder = new Holder(context);
    holder->sources = ShortcutManagerModel::standardSources(model);
    for (const std::unique_ptr<ShortcutRowSource>& source : holder->sources)
        source->observe(context, changed);
    // collect() does not use the window manager, but its name is part of what sentence() says.
    QObject::connect(&model, &AppModel::windowManagerChanged, context, changed);
    if (WindowSwitcherController* switcher = model.switcher()) {
        QObject::connect(switcher, &WindowSwitcherController::registrationStateChanged, context, changed);
        QObject::connect(switcher, &WindowSwitcherController::currentAppRegistrationStateChanged, context, changed);
    }
}

QString ShortcutRefusals::sentence(const QList<Refusal>& refusals, const QString& windowManager) {
    if (refusals.isEmpty())
        return {};
    const Refusal& first = refusals.front();
    // Both values go into one arg() call, so a percent sign followed by a digit in the first is
    // not taken for a place marker.
    QString what = QStringLiteral("%1 (%2)").arg(first.shortcut.displayText(), first.title);
    // The first refusal is named and the rest are counted: two give "and 1 other shortcut", four
    // give "and 3 other shortcuts".
    if (refusals.size() == 2)
        what += QStringLiteral(" and 1 other shortcut");
    else if (refusals.size() > 2)
        what += QStringLiteral(" and %1 other shortcuts").arg(refusals.size() - 1);
    // The holder and the advice follow from the first refusal alone, even when the others are
    // refused for another reason.
    if (!first.sameKeysAs.isEmpty())
        return QStringLiteral("%1 couldn't be registered: %2 uses the same keys. Choose other keys for one of them.")
            .arg(what, first.sameKeysAs);
    if (windowManager.isEmpty())
        return QStringLiteral("%1 couldn't be registered: another program holds the keys, often the window "
                              "manager. Free them in its key bindings, or choose other keys.")
            .arg(what);
    return QStringLiteral("%1 couldn't be registered: another program holds the keys, often the window manager "
                          "(%2). Free them in %2's key bindings, or choose other keys.")
        .arg(what, windowManager);
}

} // namespace talvorn
