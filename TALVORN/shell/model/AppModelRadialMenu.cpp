// The radial menu's place in the application model: one controller over the session's key watch,
// hot keys ("TVRA", in the registration pass under the radial prefix), synthetic keys, clipboard and
// launcher, made at launch and kept.
#include "TALVORN/devices/radial/RadialController.h"
#include "TALVORN/kit/TypedReplacement.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/ShortcutOwner.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "TALVORN/statistics/valueitems/ProcessIcons.h"
#include "platform/Platform.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/hotkeys/VirtualKeyTable.h"
#include "platform/input/GlobalInput.h"
#include "platform/input/KeySender.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/processes/ProcessLauncher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <memory>

namespace talvorn {
namespace {

class RadialShortcutOwner final : public ShortcutOwner {
public:
    explicit RadialShortcutOwner(RadialController& radial)
        : m_radial(radial) {}

    QString identifierPrefix() const override { return QStringLiteral("radial"); }
    bool isIncluded() const override { return !m_radial.shortcutAssignments().isEmpty(); }
    QList<ShortcutClaim> claims() const override { return ShortcutClaim::fromAssignments(m_radial.shortcutAssignments()); }
    void applyContext(const ShortcutOwnerContext& context) override {
        m_radial.applyShortcutContext(context.recording, context.conflictingKeys.contains(QStringLiteral("open")));
    }
    QList<ShortcutAssignment> titledShortcuts() const override {
        if (!m_radial.preferences().shortcut)
            return {};
        return {{QStringLiteral("Radial Menu: Open"), *m_radial.preferences().shortcut, false}};
    }

private:
    RadialController& m_radial;
};

platform::KeyModifiers keyModifiersOf(ShortcutModifiers modifiers) {
    platform::KeyModifiers keys;
    if (modifiers.contains(ShortcutModifiers::command))
        keys |= platform::KeyModifier::super;
    if (modifiers.contains(ShortcutModifiers::option))
        keys |= platform::KeyModifier::alt;
    if (modifiers.contains(ShortcutModifiers::control))
        keys |= platform::KeyModifier::control;
    if (modifiers.contains(ShortcutModifiers::shift))
        keys |= platform::KeyModifier::shift;
    return keys;
}

// The user's login shell when it names a program, else the system's.
QString loginShell() {
    const QString shell = qEnvironmentVariable("SHELL");
    const QFileInfo info(shell);
    if (info.isAbsolute() && info.isExecutable())
        return shell;
    return QStringLiteral("/bin/sh");
}

// A ring names its application by the desktop entry's path, its file name or its id alike.
QString desktopIdOf(const QString& entry) {
    return RadialAction::desktopIdOf(entry);
}

// An entry's icon names a theme icon or an image file; a missing one leaves the slice its symbol. Each
// is rendered once: a theme icon reads its files at every paint otherwise.
std::function<QIcon(const QString&)> applicationIconLookup(platform::ApplicationIdentity* identity) {
    auto icons = std::make_shared<QHash<QString, QIcon>>();
    return [identity, icons](const QString& entry) -> QIcon {
        const QString id = desktopIdOf(entry);
        if (const auto found = icons->constFind(id); found != icons->constEnd())
            return *found;
        QIcon icon;
        if (const auto name = identity ? identity->applicationIcon(id) : std::nullopt; name)
            icon = ProcessIcons::iconNamed(*name);
        // One not found yet is asked for again: the entry may be installed meanwhile.
        if (!icon.isNull()) {
            icon = QIcon(icon.pixmap(64, 64));
            icons->insert(id, icon);
        }
        return icon;
    };
}

RadialActionSteps radialSteps(platform::Platform& p) {
    platform::KeySender* keys = p.keySender.get();
    platform::Pasteboard* pasteboard = p.pasteboard.get();
    platform::ApplicationIdentity* identity = p.applicationIdentity.get();
    platform::ProcessLauncher* launcher = p.processLauncher.get();
    RadialActionSteps steps;
    steps.openApp = [identity, launcher](const QString& entry, std::function<void()> done) {
        const QString id = desktopIdOf(entry);
        if (identity && launcher) {
            if (const auto command = identity->launchCommand(id); command && !command->isEmpty())
                static_cast<void>(
                    launcher->spawnDetached(command->first(), command->mid(1), identity->launchFolder(id).value_or(QString())));
        }
        done();
    };
    steps.open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    steps.canPostKeys = [keys] { return keys && keys->canPostKeys(); };
    steps.pressKeys = [keys](const KeyboardShortcut& shortcut) {
        const auto key = platform::VirtualKeyTable::find(shortcut.keyCode);
        if (!keys || !key)
            return;
        // The layout's key for the combination's character; keys without one (arrows, F-keys) by their
        // key symbol.
        std::optional<quint32> code;
        if (key->keysym >= 0x20 && key->keysym < 0x100)
            code = keys->keyCodeForCharacter(QString(QChar(char16_t(key->keysym))));
        if (!code && shortcut.keyLabel.size() == 1)
            code = keys->keyCodeForCharacter(shortcut.keyLabel);
        if (!code)
            code = keys->keyCodeForSymbol(key->keysym);
        if (code)
            keys->postKeyPress(*code, keyModifiersOf(shortcut.modifiers), platform::InjectionMark::none);
    };
    steps.typeText = [keys, pasteboard](const QString& text, std::function<void()> done) {
        if (!keys || !pasteboard || text.isEmpty())
            return done();
        // The snippets' typing: the text goes on the clipboard marked transient and secret, is pasted
        // with the window's own paste keys, and the user's clipboard comes back once the window fetched it.
        auto* typing = new TypedReplacement(*keys, *pasteboard);
        TypedReplacement::Request request;
        request.window = keys->focusedWindow();
        request.text = text;
        typing->start(request, [typing, done = std::move(done)](TypedReplacement::Outcome) {
            typing->deleteLater();
            done();
        });
    };
    steps.runShell = [launcher](const QString& command) {
        if (launcher)
            static_cast<void>(launcher->spawnDetached(loginShell(), {QStringLiteral("-lc"), command}));
    };
    return steps;
}

} // namespace

RadialController& AppModel::radial() {
    if (m_radial)
        return *m_radial;
    platform::Platform& p = m_platform;
    RadialController::Dependencies deps{
        .defaults = *m_settingsStore.defaults(),
        .input = p.globalInput.get(),
        .registry = p.hotKeys ? std::make_unique<GlobalShortcutRegistry>(
                                    *p.hotKeys, GlobalShortcutRegistry::signatureFrom("TVRA"))
                              : nullptr,
        .frontApplication = frontApplicationLookup(),
        .visibleFrame = {},
        .overlay = p.overlayWindowing.get(),
        .keys = p.hotKeys.get(),
        .steps = radialSteps(p),
        .applicationIcon = applicationIconLookup(p.applicationIdentity.get()),
        .applicationName = [identity = p.applicationIdentity.get()](const QString& entry) -> std::optional<QString> {
            return identity ? identity->applicationName(desktopIdOf(entry)) : std::nullopt;
        },
    };
    m_radial = std::make_unique<RadialController>(std::move(deps));
    QPointer<AppModel> self(this);
    m_radial->perform = [self](RadialCommand command) {
        if (self)
            self->performRadialCommand(command);
    };
    m_radial->onShortcutConfigurationChanged = [self] {
        if (self)
            self->scheduleGlobalShortcutPass();
    };
    m_radialShortcutOwner = std::make_shared<RadialShortcutOwner>(*m_radial);
    m_shortcutOwners.push_back(m_radialShortcutOwner.get());
    m_radial->setListening(true);
    scheduleGlobalShortcutPass();
    return *m_radial;
}

} // namespace talvorn
