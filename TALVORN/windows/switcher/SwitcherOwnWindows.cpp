/*
 * Lists the application's own Qt windows as switcher entries and acts on them by identifier.
 * windows() is the step the rest relies on: it filters the top-level widgets, drops entries whose
 * window no longer qualifies and gives newcomers an identifier, which window() later looks up for
 * activate() and perform(). Recency stays zero until markFocused() stamps it, which activate() has
 * done once the window is active. The entries hold guarded pointers, so a destroyed widget reads
 * as null.
 */
#include "TALVORN/windows/switcher/SwitcherOwnWindows.h"

#include "platform/instances/RunningApplications.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace talvorn {

SwitcherOwnWindows::SwitcherOwnWindows(std::function<quint64()> uptime, qint32 ownPid,
                                       std::function<QList<QWidget*>()> topLevels)
    : m_uptime(std::move(uptime))
    , m_ownPid(ownPid)
    , m_topLevels(topLevels ? std::move(topLevels) : [] { return QApplication::topLevelWidgets(); }) {}

// Qt gives tool windows, pop-ups, tooltips and splash screens window types of their own, so
// comparing with Window and Dialog keeps them out. A frameless window is refused even when its
// type fits.
bool SwitcherOwnWindows::isEligible(const QWidget* widget) {
    if (!widget || !widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    if (widget->windowFlags().testFlag(Qt::FramelessWindowHint))
        return false;
    return widget->isVisible() || widget->isMinimized();
}

QList<SwitcherWindow> SwitcherOwnWindows::windows() {
    QList<QWidget*> eligible;
    for (QWidget* widget : m_topLevels()) {
        if (isEligible(widget))
            eligible.append(widget);
    }
    // Pruned before the list is built. A window that was hidden during one call has lost its
    // entry, so it comes back later with a new identifier and zero recency.
    std::erase_if(m_entries, [&](const Entry& entry) { return !entry.window || !eligible.contains(entry.window); });

    QList<SwitcherWindow> result;
    qint64 position = 0;
    for (QWidget* widget : eligible) {
        auto entry = std::ranges::find_if(m_entries, [widget](const Entry& e) { return e.window == widget; });
        if (entry == m_entries.end()) {
            m_entries.push_back(Entry{widget, QUuid::createUuid(), 0});
            entry = std::prev(m_entries.end());
        }
        const Qt::WindowFlags flags = widget->windowFlags();
        const bool customized = flags.testFlag(Qt::CustomizeWindowHint);
        SwitcherWindow window;
        window.id = entry->id;
        window.processID = m_ownPid;
        window.appName = QStringLiteral("TALVORN");
        window.bundleID = platform::talvornApplicationIdentifier();
        window.title = widget->windowTitle().trimmed();
        window.bounds = QRectF(widget->frameGeometry());
        // Asking a widget for winId() makes Qt create its native window if there is none yet.
        // Testing the attribute first keeps listing free of that side effect, and such a widget
        // simply keeps the default windowID.
        if (widget->testAttribute(Qt::WA_WState_Created) && widget->winId() > 0)
            window.windowID = quint32(widget->winId());
        window.isMinimized = widget->isMinimized();
        window.recency = entry->recency;
        window.stackingOrder = position++;
        window.isOnScreen = widget->isVisible() && !widget->isMinimized();
        window.isFullScreen = widget->isFullScreen();
        // Qt's button hints count here just when the window customizes its title bar; otherwise
        // its standard buttons are assumed. perform() applies the same tests, so both places must
        // change together.
        window.canClose = !customized || flags.testFlag(Qt::WindowCloseButtonHint);
        window.canMinimize = !customized || flags.testFlag(Qt::WindowMinimizeButtonHint);
        // Equal minimum and maximum sizes mean a fixed-size window, which cannot fill the screen.
        window.canFullScreen = widget->minimumSize() != widget->maximumSize();
        result.append(window);
    }
    return result;
}

std::optional<QUuid> SwitcherOwnWindows::markFocused() {
    // Called for its effect on m_entries: a window opened since the last listing needs an entry
    // before it can be stamped.
    windows();
    QWidget* focused = QApplication::activeWindow();
    if (!focused) {
        for (const Entry& entry : m_entries) {
            if (entry.window && entry.window->isVisible()) {
                focused = entry.window;
                break;
            }
        }
    }
    if (!focused)
        return std::nullopt;
    // The active window may be one that isEligible() refuses, such as a tool panel. It has no
    // entry, so nothing is stamped and none is answered; the fallback above serves just the case
    // of no active window.
    const auto entry = std::ranges::find_if(m_entries, [focused](const Entry& e) { return e.window == focused; });
    if (entry == m_entries.end())
        return std::nullopt;
    entry->recency = m_uptime();
    return entry->id;
}

QWidget* SwitcherOwnWindows::window(const QUuid& id) {
    const auto entry = std::ranges::find_if(m_entries, [&id](const Entry& e) { return e.id == id; });
    if (entry == m_entries.end() || !entry->window)
        return nullptr;
    QWidget* widget = entry->window;
    // An entry can be older than the last change to the windows, so the widget is checked again
    // against the current top levels and its present visibility.
    if (!m_topLevels().contains(widget) || !(widget->isVisible() || widget->isMinimized()))
        return nullptr;
    return widget;
}

void SwitcherOwnWindows::activate(const QUuid& id, QObject* context, std::function<void(std::optional<QString>)> done) {
    QWidget* widget = window(id);
    if (!widget) {
        done(QStringLiteral("This TALVORN window has closed. Choose another window."));
        return;
    }
    // Raising does not bring a minimised window back, so it is restored first.
    if (widget->isMinimized())
        widget->showNormal();
    widget->raise();
    widget->activateWindow();
    // The first check runs at once, so `done` can be called before activate() returns. While the
    // window stays inactive, checks 1 to 12 each schedule another after 50 ms, and the 13th gives
    // up, about 600 ms after the start.
    auto checks = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [this, checks, poll, id, target = QPointer<QWidget>(widget), context = QPointer<QObject>(context), done] {
        if (!context)
            return;
        if (target && target->isActiveWindow()) {
            // Stamped before `done` runs, so a callback that lists the windows already sees the
            // new recency.
            markFocused();
            done(std::nullopt);
            *poll = nullptr;
            return;
        }
        if (++*checks > activationChecks || !target) {
            done(QStringLiteral("The desktop did not bring this TALVORN window forward. Try selecting it again."));
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(activationInterval, context.data(), [poll] {
            if (*poll)
                (*poll)();
        });
    };
    (*poll)();
}

// Answers none when the command was handed to the window, or the message for the user when it was
// refused. None does not prove the effect: a closeEvent may still keep the window open.
std::optional<QString> SwitcherOwnWindows::perform(SwitcherWindowCommand command, const QUuid& id) {
    QWidget* widget = window(id);
    if (!widget)
        return QStringLiteral("This TALVORN window has closed.");
    const Qt::WindowFlags flags = widget->windowFlags();
    const bool customized = flags.testFlag(Qt::CustomizeWindowHint);
    switch (command) {
    case SwitcherWindowCommand::minimize:
        if (customized && !flags.testFlag(Qt::WindowMinimizeButtonHint))
            return QStringLiteral("This window cannot be minimized.");
        widget->showMinimized();
        return std::nullopt;
    case SwitcherWindowCommand::restore:
        widget->showNormal();
        return std::nullopt;
    case SwitcherWindowCommand::close:
        if (customized && !flags.testFlag(Qt::WindowCloseButtonHint))
            return QStringLiteral("This window cannot be closed.");
        // close() runs the window's own closeEvent, as its close button would.
        widget->close();
        return std::nullopt;
    case SwitcherWindowCommand::fullScreen:
        if (widget->minimumSize() == widget->maximumSize())
            return QStringLiteral("This window can't go full screen.");
        if (widget->isFullScreen())
            widget->showNormal();
        else
            widget->showFullScreen();
        return std::nullopt;
    // Refused here, whichever window was chosen.
    case SwitcherWindowCommand::quitApp:
        return QStringLiteral("Quit TALVORN from its menu.");
    }
    return std::nullopt;
}

} // namespace talvorn
