/*
 * Finds the call in progress among the applications that record audio, and sends keys to the
 * call's application. A poll runs look() off the main thread, where choose() picks a known call
 * application or else a browser; a changed result reaches onChange. Sends have their own queue:
 * nextSend() brings the window forward, waitForFront() checks on the clock until it is in front,
 * type() posts the key and finishSend() moves on. The front entry of m_sends is the send under way
 * and stays there until finishSend() pops it.
 */
#include "TALVORN/island/controller/CallWatch.h"

#include "platform/input/KeySender.h"
#include "platform/windows/WindowSystem.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

namespace talvorn {

namespace {

using platform::KeyModifier;

CallShortcut key(const char* character, platform::KeyModifiers modifiers) {
    return CallShortcut{character ? std::optional(QString::fromLatin1(character)) : std::nullopt, modifiers};
}

} // namespace

const QHash<QString, CallApp>& CallApp::known() {
    // Several ids share one entry, since a package and a Flatpak of the same application differ in
    // id. An action left as nullopt has no key here.
    static const QHash<QString, CallApp> table = [] {
        const platform::KeyModifiers ctrlShift = KeyModifier::control | KeyModifier::shift;
        // Zoom's Linux client binds Alt+A (audio), Alt+V (video) and Alt+Q (end or leave, which it
        // confirms itself); Teams on Linux runs as its web client, whose call keys are Control+Shift;
        // Slack's huddles and Discord take Control+Shift keys; Skype for Linux binds Control+M and
        // Control+Shift+K. The messengers bind no call keys: their controls only bring them forward.
        const CallApp zoom{QStringLiteral("Zoom"), key("a", KeyModifier::alt), key("v", KeyModifier::alt),
                           key("q", KeyModifier::alt)};
        const CallApp teams{QStringLiteral("Microsoft Teams"), key("m", ctrlShift), key("o", ctrlShift),
                            key("h", ctrlShift)};
        // No character means the space bar, so Slack's mute key is Control+Shift+Space.
        const CallApp slack{QStringLiteral("Slack"), key(nullptr, ctrlShift), std::nullopt, key("h", ctrlShift)};
        const CallApp discord{QStringLiteral("Discord"), key("m", ctrlShift), std::nullopt, std::nullopt};
        const CallApp skype{QStringLiteral("Skype"), key("m", KeyModifier::control), key("k", ctrlShift),
                            std::nullopt};
        const CallApp webex{QStringLiteral("Webex"), std::nullopt, std::nullopt, std::nullopt};
        const CallApp telegram{QStringLiteral("Telegram"), std::nullopt, std::nullopt, std::nullopt};
        const CallApp signal{QStringLiteral("Signal"), std::nullopt, std::nullopt, std::nullopt};
        const CallApp whatsapp{QStringLiteral("WhatsApp"), std::nullopt, std::nullopt, std::nullopt};
        return QHash<QString, CallApp>{
            {QStringLiteral("Zoom"), zoom},
            {QStringLiteral("us.zoom.Zoom"), zoom},
            {QStringLiteral("teams-for-linux"), teams},
            {QStringLiteral("com.github.IsmaelMartinez.teams_for_linux"), teams},
            {QStringLiteral("teams"), teams},
            {QStringLiteral("slack"), slack},
            {QStringLiteral("com.slack.Slack"), slack},
            {QStringLiteral("discord"), discord},
            {QStringLiteral("com.discordapp.Discord"), discord},
            {QStringLiteral("skypeforlinux"), skype},
            {QStringLiteral("com.skype.Client"), skype},
            {QStringLiteral("webex"), webex},
            {QStringLiteral("org.telegram.desktop"), telegram},
            {QStringLiteral("telegram-desktop_telegram-desktop"), telegram},
            {QStringLiteral("signal-desktop"), signal},
            {QStringLiteral("org.signal.Signal"), signal},
            {QStringLiteral("io.github.mimbrero.WhatsAppDesktop"), whatsapp},
        };
    }();
    return table;
}

const QSet<QString>& CallWatch::browsers() {
    static const QSet<QString> ids{
        QStringLiteral("firefox"),         QStringLiteral("firefox-esr"),        QStringLiteral("org.mozilla.firefox"),
        QStringLiteral("google-chrome"),   QStringLiteral("com.google.Chrome"),  QStringLiteral("chromium"),
        QStringLiteral("chromium-browser"), QStringLiteral("org.chromium.Chromium"),
        QStringLiteral("brave-browser"),   QStringLiteral("com.brave.Browser"),  QStringLiteral("microsoft-edge"),
        QStringLiteral("com.microsoft.Edge"), QStringLiteral("opera"),           QStringLiteral("com.opera.Opera"),
        QStringLiteral("vivaldi-stable"),  QStringLiteral("com.vivaldi.Vivaldi"),
    };
    return ids;
}

CallWatch::CallWatch(platform::ContinuousClock& clock, Sources sources, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sources(std::move(sources))
    , m_poll(
          clock, [this] { return look(); }, [](const std::optional<IslandCall>&) { return pollInterval; },
          std::nullopt) {
    m_poll.onChange = [this](const std::optional<IslandCall>& call) {
        if (onChange)
            onChange(call);
    };
}

CallWatch::~CallWatch() = default;

std::optional<IslandCall> CallWatch::choose(const QList<AudioAppActivity>& apps, const std::optional<IslandCall>& current,
                                            platform::ContinuousClock::Instant now) {
    const QHash<QString, CallApp>& known = CallApp::known();
    const AudioAppActivity* chosen = nullptr;
    for (const AudioAppActivity& app : apps) {
        if (!app.usingMicrophone || !app.isApp)
            continue;
        // The first known application ends the search, even when a browser came earlier in the
        // list. With firefox and then slack recording, slack is chosen; with firefox alone the
        // loop runs out and firefox stays.
        if (known.contains(app.bundleID)) {
            chosen = &app;
            break;
        }
        if (!chosen && browsers().contains(app.bundleID))
            chosen = &app;
    }
    if (!chosen)
        return std::nullopt;
    // Returning current as it is keeps its since, so the call's start does not move with each
    // look. A restarted application has another pid and counts as a new call that starts now.
    if (current && current->bundleID == chosen->bundleID && current->pid == chosen->pid)
        return current;
    const auto found = known.constFind(chosen->bundleID);
    return IslandCall{chosen->bundleID, found != known.cend() ? found->name : chosen->name, chosen->pid, now};
}

void CallWatch::start() {
    // look() calls audioApps without testing it, so the poll must not start when it is empty.
    if (m_sources.audioApps)
        m_poll.start();
}

// Leaves m_sends alone: a send already queued still runs to its end after polling stops.
void CallWatch::stop() { m_poll.stop(); }

QFuture<std::optional<IslandCall>> CallWatch::look() const {
    // The current call and the time are read before the work moves to a pool thread. The task then
    // uses only its own copies and the static choose(), and touches no member.
    const std::optional<IslandCall> current = m_poll.value();
    const auto now = m_clock.continuousNow();
    return QtConcurrent::run([sources = m_sources, current, now] {
        // An input whose state the server does not tell counts as running.
        const auto running =
            sources.inputIsRunning ? sources.inputIsRunning() : std::expected<bool, platform::PlatformError>(true);
        if (running && !*running)
            return std::optional<IslandCall>();
        const auto apps = sources.audioApps();
        // A server that did not answer this time ends no call.
        if (!apps)
            return current;
        return choose(*apps, current, now);
    });
}

void CallWatch::send(std::optional<CallShortcut> shortcut, const IslandCall& call) {
    m_sends.push_back(Send{std::move(shortcut), call});
    // m_sending stays true from here until the queue is empty. A send made meanwhile only joins
    // the queue, so two sends never overlap in their waits or keys.
    if (!std::exchange(m_sending, true))
        nextSend();
}

namespace {

// Picks the window to activate for a process, leaving out dialogs. The active window wins at once,
// else the last one on screen, else the first listed. With windows 5 (hidden), 7 (on screen) and 9
// (hidden), found becomes 5, then 7, and stays 7.
std::optional<quint32> windowOf(const platform::WindowSystem& windows, qint32 pid) {
    const auto all = windows.clientWindows();
    if (!all)
        return std::nullopt;
    const auto active = windows.activeWindow();
    std::optional<quint32> found;
    for (const platform::WindowDescription& window : *all) {
        if (window.pid != pid || window.dialog)
            continue;
        if (active && window.id == *active)
            return window.id;
        if (!found || window.onScreen)
            found = window.id;
    }
    return found;
}

} // namespace

// Compares the process and not the window id, so any window of the call's application counts, a
// dialog included. An unknown active window counts as not in front, which holds the key back.
bool CallWatch::callIsInFront() const {
    if (m_sends.empty() || !m_sources.windows)
        return false;
    const auto active = m_sources.windows->activeWindow();
    if (!active)
        return false;
    const auto window = m_sources.windows->window(*active);
    return window && window->pid == m_sends.front().call.pid;
}

void CallWatch::nextSend() {
    if (m_sends.empty()) {
        m_sending = false;
        return;
    }
    const Send& send = m_sends.front();
    const std::optional<quint32> window =
        m_sources.windows ? windowOf(*m_sources.windows, send.call.pid) : std::nullopt;
    if (!window) {
        finishSend();
        return;
    }
    (void)m_sources.windows->activate(*window);
    // Without a shortcut, or where keys cannot be posted, bringing the window forward is all that
    // happens. Past this check type() may use shortcut and keys without testing them.
    if (!send.shortcut || !m_sources.keys || !m_sources.keys->canPostKeys()) {
        finishSend();
        return;
    }
    waitForFront(frontChecks);
}

void CallWatch::waitForFront(int checksLeft) {
    if (callIsInFront()) {
        m_sendWakeup = m_clock.wakeAt(m_clock.continuousNow() + std::chrono::nanoseconds(beforeTyping), [this] { type(); });
        return;
    }
    // The first check comes at once and the 20th is the last, so with 19 gaps of 50 ms the window
    // has about 950 ms to come forward. After that the send is given up with no key typed.
    if (checksLeft <= 1) {
        finishSend();
        return;
    }
    m_sendWakeup = m_clock.wakeAt(m_clock.continuousNow() + std::chrono::nanoseconds(frontCheckInterval),
                                  [this, checksLeft] { waitForFront(checksLeft - 1); });
}

void CallWatch::type() {
    const CallShortcut shortcut = *m_sends.front().shortcut;
    // A character without a key code posts nothing, but the send still ends below, so the queue
    // goes on.
    const std::optional<quint32> keyCode =
        m_sources.keys->keyCodeForCharacter(shortcut.character.value_or(QStringLiteral(" ")));
    // The window in front may have changed while we waited: a key meant for the call must not reach
    // another application.
    if (keyCode && callIsInFront())
        m_sources.keys->postKeyPress(*keyCode, shortcut.modifiers, platform::InjectionMark::none);
    finishSend();
}

void CallWatch::finishSend() {
    m_sendWakeup.reset();
    if (!m_sends.empty())
        m_sends.pop_front();
    // While sends remain, m_sending stays true until the queued nextSend() runs, so a send() made
    // in between cannot start a second chain.
    if (m_sends.empty()) {
        m_sending = false;
        return;
    }
    // The next send starts from the event loop, never inside the clock's callback that ended this one.
    QPointer<CallWatch> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->nextSend();
        },
        Qt::QueuedConnection);
}

} // namespace talvorn
