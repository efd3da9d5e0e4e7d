/*
 * Serves a display topology by value, so a caller's copy stays as it was when later calls change
 * the stored one. setMode() edits the stored topology in place, and the next read shows the
 * result. Virtual monitors are kept in a list of their own and do not appear among the topology's
 * outputs. One mutex guards the state, and the after-read hook is the one piece of test code
 * called from here, with the mutex released.
 */
#pragma once

#include "platform/displays/DisplayServer.h"

#include <QMutex>
#include <functional>

namespace talvorn::platform {

// Displays a test sets, read from any thread as the real server is; setMode changes the output's
// current mode unless the test made it fail, and every call is logged.
class FakeDisplayServer final : public DisplayServer {
public:
    std::expected<DisplayTopology, DisplayServerError> readTopology() const override {
        std::function<void()> hook;
        {
            QMutexLocker lock(&m_mutex);
            // Failed reads count too, but they return before the hook is fetched and so do not run
            // it.
            ++m_reads;
            if (m_readError)
                return std::unexpected(*m_readError);
            hook = m_afterRead;
        }
        DisplayTopology copy;
        {
            QMutexLocker lock(&m_mutex);
            copy = m_topology;
        }
        // Called without the mutex so that the hook may call setTopology() or other methods here;
        // under the lock it would deadlock. The caller gets the copy taken before, so a change
        // made by the hook shows from the next read on.
        if (hook)
            hook();
        return copy;
    }

    std::expected<void, DisplayServerError> setMode(quint32 output, quint32 mode) override {
        QMutexLocker lock(&m_mutex);
        // Logged before any check, so setModes() lists refused requests as well.
        m_setModes.append({output, mode});
        if (m_setModeFails)
            return std::unexpected(DisplayServerError{8, QStringLiteral("The X server refused the mode.")});
        for (DisplayOutput& candidate : m_topology.outputs) {
            if (candidate.id != output)
                continue;
            // The mode must be in this output's own list; being known to the topology is not
            // enough.
            if (!candidate.modes.contains(mode))
                return std::unexpected(
                    DisplayServerError{0, QStringLiteral("The display does not offer that mode.")});
            candidate.currentMode = mode;
            // The frame takes the new mode's size and keeps its position. If the topology has no
            // timing for the mode, the switch still succeeds and the frame keeps its old size.
            if (const DisplayModeTiming* timing = m_topology.mode(mode))
                candidate.crtcFrame.setSize(QSize(timing->width, timing->height));
            // Makes the change visible to anyone comparing timestamps: a copy read at 7 is
            // followed by one at 8. Refused calls leave it alone.
            ++m_topology.configTimestamp;
            return {};
        }
        return std::unexpected(
            DisplayServerError{0, QStringLiteral("The display is not connected or is switched off.")});
    }

    std::expected<void, DisplayServerError> addVirtualMonitor(const QString& name, QSize pixels,
                                                              QSize) override {
        QMutexLocker lock(&m_mutex);
        // Only adding can be made to fail this way; removal works regardless. The second size is
        // ignored, and names are not checked for duplicates.
        if (m_virtualFails)
            return std::unexpected(
                DisplayServerError{0, QStringLiteral("The new screen does not fit in the X screen.")});
        m_virtual.append({name, pixels});
        return {};
    }
    std::expected<void, DisplayServerError> removeVirtualMonitor(const QString& name) override {
        QMutexLocker lock(&m_mutex);
        for (qsizetype i = 0; i < m_virtual.size(); ++i) {
            // With two monitors of the same name, one call removes the one added first and leaves
            // the other.
            if (m_virtual[i].first == name) {
                m_virtual.removeAt(i);
                return {};
            }
        }
        return std::unexpected(DisplayServerError{0, QStringLiteral("No such monitor.")});
    }
    QStringList virtualMonitors() const override {
        QMutexLocker lock(&m_mutex);
        QStringList names;
        for (const auto& monitor : m_virtual)
            names.append(monitor.first);
        return names;
    }
    void setVirtualFails(bool fails) {
        QMutexLocker lock(&m_mutex);
        m_virtualFails = fails;
    }

    // Replaces the whole topology, timestamp included, so modes set earlier through setMode() are
    // lost unless the new value carries them.
    void setTopology(DisplayTopology topology) {
        QMutexLocker lock(&m_mutex);
        m_topology = std::move(topology);
    }
    DisplayTopology topology() const {
        QMutexLocker lock(&m_mutex);
        return m_topology;
    }
    void setReadError(std::optional<DisplayServerError> error) {
        QMutexLocker lock(&m_mutex);
        m_readError = std::move(error);
    }
    // Runs after each read has taken its copy: a test changes the displays between two reads with it.
    void setAfterRead(std::function<void()> hook) {
        QMutexLocker lock(&m_mutex);
        m_afterRead = std::move(hook);
    }
    void setSetModeFails(bool fails) {
        QMutexLocker lock(&m_mutex);
        m_setModeFails = fails;
    }
    QList<std::pair<quint32, quint32>> setModes() const {
        QMutexLocker lock(&m_mutex);
        return m_setModes;
    }
    int reads() const {
        QMutexLocker lock(&m_mutex);
        return m_reads;
    }

private:
    mutable QMutex m_mutex;
    DisplayTopology m_topology;
    std::optional<DisplayServerError> m_readError;
    std::function<void()> m_afterRead;
    bool m_setModeFails = false;
    QList<std::pair<quint32, quint32>> m_setModes;
    mutable int m_reads = 0;
    QList<std::pair<QString, QSize>> m_virtual;
    bool m_virtualFails = false;
};

} // namespace talvorn::platform
