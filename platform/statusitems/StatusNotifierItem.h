#pragma once

#include "platform/statusitems/StatusItem.h"

#include <QDBusConnection>
#include <chrono>
#include <functional>
#include <memory>

namespace talvorn::platform {

// An item in the desktop's tray through the StatusNotifierItem protocol: the item is an object on the
// session bus that registers itself with org.kde.StatusNotifierWatcher, and the tray calls it back
// with clicks (Activate, ContextMenu, SecondaryActivate) at screen positions. The item offers no
// exported menu, so trays ask it through ContextMenu and the application opens its own menu there.
// Every bus call it makes is asynchronous. Main thread only.
class StatusNotifierItem final : public StatusItem {
public:
    // `path` must be unique on `bus` among the items of this process. With `ownsBus` the item closes the
    // connection when it goes, so watchers see its bus name vanish and drop it from the tray.
    // `reconnect` (owned connections only) makes a new connection to the same bus: when the bus goes
    // away (the session's bus restarted), the item asks for one every `busCheck` and, once it is
    // connected, is published on it and registers with the tray there.
    using Reconnect = std::function<QDBusConnection()>;
    static constexpr std::chrono::milliseconds busCheck{1000};
    StatusNotifierItem(QDBusConnection bus, const QString& path, const QString& identifier,
                       bool ownsBus = false, Reconnect reconnect = {});
    ~StatusNotifierItem() override;

    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    void setImage(const QImage& image) override;
    void setSymbolicIcon(const QString& name, const QByteArray& svg) override;
    void setToolTip(const QString& text) override;
    void setAccessibleLabel(const QString& text) override;
    void setTitle(const QString& text) override;
    void setLabel(const QString& text) override;
    void setLabelGuide(const QString& guide) override;
    void setOnClicked(std::function<void(const StatusItemClick& click)> handler) override;
    bool isShown() const override;
    void setOnShownChanged(std::function<void(bool shown)> handler) override;
    void setOnUnavailable(std::function<void()> handler) override;

    // The folder of icons each item publishes is "talvorn-tray-<pid>-<start time>-XXXXXX" in
    // `runtimeFolder`, removed when the item goes. A process that was killed leaves its folder: this
    // removes those whose process is gone (its pid no longer runs, or runs another program started
    // later), and those named by versions that put no pid in the name, which never removed theirs.
    // Answers how many were removed. Called once per process, before the first folder is made.
    static int sweepStaleIconFolders(const QString& runtimeFolder);
    // The start of this process's folder names, "talvorn-tray-<pid>-<start time>-".
    static QString iconFolderPrefix();

private:
    struct State;
    // Puts the item on the bus it has and watches for the tray there; false when the bus refused it.
    bool publish();
    // A lost bus: the item is no longer shown, and is put on a new connection once one can be had.
    void checkBus();
    void registerWithWatcher();
    void setShown(bool shown);
    void reportUnavailable();
    QString publishSymbolic(const QString& name, const QByteArray& svg);

    enum class Change : unsigned { icon = 1, title = 2, toolTip = 4 };
    void announce(Change change);
    // `part` is one of the texts the tool tip is made of.
    void setToolTipPart(QString& part, const QString& text);

    std::unique_ptr<State> m_state;
};

} // namespace talvorn::platform
