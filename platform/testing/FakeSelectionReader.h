#pragma once

#include "platform/selection/SelectionReader.h"

#include <QList>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace talvorn::platform {

// A selection a test sets, read on whichever thread asks; counts reads so a test can tell that
// nothing was asked. `hang` keeps a read waiting until released, for the gate and time-out cases.
class FakeSelectionReader final : public SelectionReader {
public:
    bool isAvailable() const override { return m_available; }
    QString unavailableReason() const override {
        return m_available ? QString() : QStringLiteral("Selected text can be read only in an X11 session.");
    }
    bool isSessionLocked() const override { return m_locked.load(); }
    void watchLock(std::function<void()> locked) override { m_onLock = std::move(locked); }
    std::optional<SelectedText> read(const Request& request) override {
        ++m_reads;
        std::unique_lock lock(m_mutex);
        m_lastRequest = request;
        m_released.wait(lock, [this] { return !m_hang; });
        return m_selection;
    }

    bool replace(const SelectedText& read, const QString& text) override {
        std::lock_guard lock(m_mutex);
        m_replaced.append({read, text});
        return m_replaces;
    }
    // Whether a replacement in place succeeds; the replacements asked for, with their texts.
    void setReplaces(bool replaces) {
        std::lock_guard lock(m_mutex);
        m_replaces = replaces;
    }
    QList<std::pair<SelectedText, QString>> replaced() const {
        std::lock_guard lock(m_mutex);
        return m_replaced;
    }

    bool readsAccessibleText() const override { return m_accessible; }
    void setReadsAccessibleText(bool accessible) { m_accessible = accessible; }
    void setAvailable(bool available) { m_available = available; }
    void setLocked(bool locked) { m_locked = locked; }
    // The screen locks now, as logind would tell.
    void lock() {
        m_locked = true;
        if (m_onLock)
            m_onLock();
    }
    void setSelection(std::optional<SelectedText> selection) {
        std::lock_guard lock(m_mutex);
        m_selection = std::move(selection);
    }
    void setHang(bool hang) {
        {
            std::lock_guard lock(m_mutex);
            m_hang = hang;
        }
        m_released.notify_all();
    }
    int reads() const { return m_reads.load(); }
    Request lastRequest() const {
        std::lock_guard lock(m_mutex);
        return m_lastRequest;
    }

private:
    bool m_available = true;
    bool m_accessible = true;
    std::atomic<bool> m_locked{false};
    std::atomic<int> m_reads{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_hang = false;
    std::optional<SelectedText> m_selection;
    Request m_lastRequest;
    std::function<void()> m_onLock;
    bool m_replaces = true;
    QList<std::pair<SelectedText, QString>> m_replaced;
};

} // namespace talvorn::platform
