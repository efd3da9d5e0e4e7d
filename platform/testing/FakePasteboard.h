#pragma once

#include "platform/pasteboard/Pasteboard.h"

#include <QList>

namespace talvorn::platform {

// An in-memory clipboard with a change count. Scriptable: another client copies (copyElsewhere), the
// owner stops answering (setUnreadable), the server refuses ownership (refuseWrites), and the target
// fetches our data (fetchBy) for whenFetched's waiters.
class FakePasteboard final : public Pasteboard {
public:
    FakePasteboard() = default;

    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QStringList> types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    quint32 ownerWindow() const override { return m_item && !m_ours ? m_owner : 0; }
    bool write(const Item& item) override;
    bool writeCarrying(const Item& item, std::optional<qint64> originProcessID) override;
    // Announces nothing: tests tick their callers by hand.
    std::unique_ptr<ChangeWatch> watchChanges(std::function<void()>) override { return nullptr; }
    Snapshot capture() const override;
    bool restore(const Snapshot& snapshot, qint64 expectedChangeCount) override;
    void whenFetched(qint64 changeCount, quint32 window, std::chrono::milliseconds limit,
                     std::function<void(bool fetched)> done) override;
    bool writeWatched(const Item& item, std::function<void(WatchEvent)> onEvent) override;
    std::optional<qint64> ownerProcessID() const override { return m_item ? m_ownerProcessID : std::nullopt; }
    std::expected<QByteArray, DataFailure> largeData(const QString& type, qsizetype limit) const override;
    void offerClipboardAsPrimary(std::function<void(bool lent)> done) override;
    bool givePrimaryBack() override;
    // The user selects text in another application (no item: PRIMARY has no owner).
    void selectElsewhere(std::optional<Item> item);

    // Another application copies `item` (no item: it empties the clipboard), through its window
    // `ownerWindow`, from its process `ownerProcess`.
    void copyElsewhere(std::optional<Item> item, quint32 ownerWindow = 0,
                       std::optional<qint64> ownerProcess = std::nullopt);
    // A plain text copied elsewhere, under UTF8_STRING.
    void copyTextElsewhere(const QString& text, quint32 owner = 0);
    void setUnreadable(bool unreadable) { m_unreadable = unreadable; }
    void refuseWrites(bool refuse) { m_refuseWrites = refuse; }
    // The client owning `window` fetches our text: the waiters for the current contents get true.
    void fetchBy(quint32 window);
    // The application in front fetches the text of a watched write (fetchedByFront); another program
    // in the background fetches it (nothing is reported).
    void fetchByFront();
    // Whether a watched write is still listened to.
    bool isWatched() const { return static_cast<bool>(m_watch); }
    // The waiters' limits pass: they get false.
    void expireWaiters();

    const std::optional<Item>& contents() const { return m_item; }
    // What PRIMARY offers: the clipboard we offered there, the user's selection, or none.
    const std::optional<Item>& primary() const { return m_primary; }
    int writeCount() const { return m_writes; }
    int pendingWaiters() const { return int(m_waiters.size()); }
    std::chrono::milliseconds lastLimit() const { return m_lastLimit; }

private:
    struct Waiter {
        qint64 changeCount;
        quint32 window;
        std::function<void(bool)> done;
    };

    std::optional<Item> m_item;
    std::optional<Item> m_primary;
    // PRIMARY before our first offer since the last give-back; the outer optional: whether one is kept.
    std::optional<std::optional<Item>> m_primaryBefore;
    qint64 m_changeCount = 0;
    quint32 m_owner = 0;
    bool m_ours = false;
    bool m_unreadable = false;
    bool m_refuseWrites = false;
    int m_writes = 0;
    QList<Waiter> m_waiters;
    std::chrono::milliseconds m_lastLimit{0};
    std::function<void(WatchEvent)> m_watch;
    std::optional<qint64> m_ownerProcessID;
};

} // namespace talvorn::platform
