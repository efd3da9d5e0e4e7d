/*
 * Plays a slice's steps in order from the event loop. run() settles once whether synthetic keys
 * may be sent, moves the steps into a shared Run and starts a timer; from then on runNext() hands
 * one step to its facility and stepDone() sets the timer for the next. The pending callbacks own
 * the Run, so it goes away by itself when the steps are used up. An application object must exist,
 * since the timers are bound to it.
 */
#include "TALVORN/devices/radial/RadialActionRunner.h"

#include "platform/input/KeySender.h"

#include <QCoreApplication>
#include <QTimer>
#include <cmath>
#include <memory>

namespace talvorn {

namespace {

// A built-in command needs keys only when it has a media key: volumeUp does, leftHalf doesn't.
bool needsKeys(const RadialAction& action) {
    if (const auto* builtIn = std::get_if<RadialAction::Talvorn>(&action.value))
        return RadialActionRunner::mediaKeySymbol(builtIn->command).has_value();
    return action.kind() == RadialAction::Kind::keys || action.kind() == RadialAction::Kind::typeText;
}

// One run: its own copy of the steps, alive until its last pause has ended.
struct Run : std::enable_shared_from_this<Run> {
    QList<RadialAction> actions;
    RadialActionSteps steps;
    RadialActionRunner::Timing timing;
    // Asked once at the start, so one run treats its key steps alike from first to last.
    bool keysAllowed = true;
    qsizetype next = 0;

    void after(std::chrono::milliseconds pause, std::function<void()> then) {
        // Bound to the application, not to a view: a run outlives the ring that started it.
        QTimer::singleShot(pause, QCoreApplication::instance(), std::move(then));
    }

    void stepDone() {
        auto self = shared_from_this();
        // Going through a timer, even for a zero pause, keeps a `done` that is called at once from
        // nesting runNext() deeper with every step.
        after(timing.stepPause, [self] { self->runNext(); });
    }

    void runNext() {
        // Also the way out for an empty list. No new timer is set, so the last reference to the
        // Run is dropped.
        if (next >= actions.size())
            return;
        // `next` moves on before the step runs, so it already points at the following step
        // whenever `done` is called.
        const RadialAction action = actions[next++];
        auto self = shared_from_this();
        // Must be called exactly once per step: without the call the run stops here, and a second
        // call would start a second chain over the same steps.
        const auto done = [self] { self->stepDone(); };
        std::visit(
            [&](const auto& step) {
                using Step = std::decay_t<decltype(step)>;
                if constexpr (std::is_same_v<Step, RadialAction::OpenApp>) {
                    // Returns because the facility calls `done` itself, later. Without a facility,
                    // control falls through to the done() at the end, as it does for skipped text.
                    if (steps.openApp)
                        return steps.openApp(step.path, done);
                } else if constexpr (std::is_same_v<Step, RadialAction::OpenFile>) {
                    if (steps.open && !step.path.isEmpty())
                        steps.open(QUrl::fromLocalFile(step.path));
                } else if constexpr (std::is_same_v<Step, RadialAction::OpenURL>) {
                    // An address that gives no usable URL is passed over and the run goes on.
                    if (const auto url = RadialActionRunner::webAddress(step.address); url && steps.open)
                        steps.open(*url);
                } else if constexpr (std::is_same_v<Step, RadialAction::Keys>) {
                    if (keysAllowed && steps.pressKeys)
                        steps.pressKeys(step.shortcut);
                } else if constexpr (std::is_same_v<Step, RadialAction::TypeText>) {
                    if (keysAllowed && steps.typeText)
                        return steps.typeText(step.text, done);
                } else if constexpr (std::is_same_v<Step, RadialAction::Shell>) {
                    if (steps.runShell && !step.commandLine.isEmpty())
                        steps.runShell(step.commandLine);
                } else if constexpr (std::is_same_v<Step, RadialAction::Talvorn>) {
                    if (steps.perform)
                        steps.perform(step.command);
                } else if constexpr (std::is_same_v<Step, RadialAction::Delay>) {
                    // The usual pause still follows: with the default timing, a wait of 0.5 s puts
                    // 560 ms before the next step.
                    return self->after(RadialActionRunner::delayFor(step.seconds), done);
                }
                // Shortcuts and AppleScript belong to another desktop: kept in the ring, never run.
                done();
            },
            action.value);
    }
};

} // namespace

std::optional<QUrl> RadialActionRunner::webAddress(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const bool asIs = trimmed.contains(QStringLiteral("://")) ||
                      trimmed.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive);
    // Strict parsing turns down text with, say, a space inside instead of repairing it.
    const QUrl url(asIs ? trimmed : QStringLiteral("https://") + trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || (!asIs && url.host().isEmpty()))
        return std::nullopt;
    return url;
}

std::chrono::milliseconds RadialActionRunner::delayFor(double seconds) {
    // Written as a negation so that NaN, for which every comparison is false, gives no wait
    // either.
    if (!(seconds > 0))
        return std::chrono::milliseconds(0);
    // The cap comes before the conversion, so a huge or infinite value becomes 10000 ms and cannot
    // overflow. Fractions are dropped: 1.2345 s gives 1234 ms.
    return std::chrono::milliseconds(qint64(std::floor(std::min(seconds, 10.0) * 1000)));
}

bool RadialActionRunner::isUnavailable(RadialAction::Kind kind) {
    return kind == RadialAction::Kind::shortcut || kind == RadialAction::Kind::appleScript;
}

std::optional<quint32> RadialActionRunner::mediaKeySymbol(RadialCommand command) {
    // XF86AudioPlay, XF86AudioNext, XF86AudioPrev, XF86AudioRaiseVolume, XF86AudioLowerVolume, XF86AudioMute.
    switch (command) {
    case RadialCommand::playPause: return 0x1008ff14;
    case RadialCommand::nextTrack: return 0x1008ff17;
    case RadialCommand::previousTrack: return 0x1008ff16;
    case RadialCommand::volumeUp: return 0x1008ff13;
    case RadialCommand::volumeDown: return 0x1008ff11;
    case RadialCommand::muteSound: return 0x1008ff12;
    // needsKeys() takes this as a command that runs without synthetic keys.
    default: return std::nullopt;
    }
}

bool postMediaKey(platform::KeySender& keys, quint32 keysym) {
    if (!keys.canPostKeys())
        return false;
    // Keys are posted by code, so the symbol has to be looked up in the keyboard map first.
    const auto code = keys.keyCodeForSymbol(keysym);
    if (!code)
        return false;
    keys.postKeyPress(*code, {}, platform::InjectionMark::none);
    return true;
}

void RadialActionRunner::run(QList<RadialAction> actions, RadialActionSteps steps, Timing timing,
                             const std::function<void(const QString&)>& message) {
    auto run = std::make_shared<Run>();
    // A missing canPostKeys counts as a no.
    run->keysAllowed = steps.canPostKeys && steps.canPostKeys();
    // The steps are examined before they are moved into the run below. The message comes at most
    // once, however many steps are affected, and the run starts all the same.
    if (!run->keysAllowed && std::any_of(actions.begin(), actions.end(), needsKeys) && message)
        message(accessMessage);
    run->actions = std::move(actions);
    run->steps = std::move(steps);
    run->timing = timing;
    // The callback takes over ownership; the local pointer ends with this function.
    run->after(timing.firstPause, [run] { run->runNext(); });
}

} // namespace talvorn
