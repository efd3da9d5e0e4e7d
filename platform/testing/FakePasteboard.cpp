/*
 * Models a clipboard and a PRIMARY selection as two optional items. A successful write() or a
 * copyElsewhere() replaces the clipboard and raises the change count, by which restore() and the
 * waiters tell whether the contents are still the ones they meant. Waiters and watches are
 * answered directly from the test's calls, with no timer involved.
 */
#include "platform/testing/FakePasteboard.h"

#include <utility>

namespace talvorn::platform {

std::optional<QStringList> FakePasteboard::types() const {
    if (m_unreadable)
        return std::nullopt;
    QStringList names;
    if (m_item)
        for (const auto& [type, bytes] : m_item->entries)
            names.append(type);
    return names;
}

std::optional<QByteArray> FakePasteboard::data(const QString& type) const {
    if (m_unreadable || !m_item)
        return std::nullopt;
    for (const auto& [name, bytes] : m_item->entries)
        if (name == type)
            return bytes;
    return std::nullopt;
}

bool FakePasteboard::write(const Item& item) {
    ++m_writes;
    if (m_refuseWrites)
        return false;
    // An item without entries is stored as none, so writing one empties the clipboard yet still
    // counts as a change.
    m_item = item.entries.isEmpty() ? std::nullopt : std::optional<Item>(item);
    m_ours = true;
    // Clears what belonged to the previous contents, so writeCarrying() and writeWatched() set
    // theirs only after write() returns. The old watch gets no released event here, unlike in
    // copyElsewhere().
    m_ownerProcessID.reset();
    m_watch = nullptr;
    ++m_changeCount;
    return true;
}

bool FakePasteboard::writeCarrying(const Item& item, std::optional<qint64> originProcessID) {
    if (!write(item))
        return false;
    m_ownerProcessID = originProcessID;
    return true;
}

bool FakePasteboard::writeWatched(const Item& item, std::function<void(WatchEvent)> onEvent) {
    if (!write(item))
        return false;
    m_watch = std::move(onEvent);
    return true;
}

std::expected<QByteArray, Pasteboard::DataFailure> FakePasteboard::largeData(const QString& type, qsizetype limit) const {
    const auto bytes = data(type);
    if (!bytes)
        return std::unexpected(DataFailure::unanswered);
    if (bytes->size() > limit)
        return std::unexpected(DataFailure::tooLarge);
    return *bytes;
}

void FakePasteboard::offerClipboardAsPrimary(std::function<void(bool lent)> done) {
    const bool lent = !m_refuseWrites && !m_unreadable && m_item;
    if (lent) {
        // Only the first offer saves PRIMARY. With A selected, offering B and then C still keeps
        // A, so givePrimaryBack() brings back A.
        if (!m_primaryBefore)
            m_primaryBefore = m_primary;
        m_primary = m_item;
    }
    if (done)
        done(lent);
}

bool FakePasteboard::givePrimaryBack() {
    if (!m_primaryBefore)
        return false;
    m_primary = *std::exchange(m_primaryBefore, std::nullopt);
    return true;
}

void FakePasteboard::selectElsewhere(std::optional<Item> item) {
    m_primary = std::move(item);
    m_primaryBefore.reset();
}

void FakePasteboard::fetchByFront() {
    if (m_watch)
        m_watch(WatchEvent::fetchedByFront);
}

Pasteboard::Snapshot FakePasteboard::capture() const {
    Snapshot snapshot;
    if (m_item && !m_unreadable)
        snapshot.items.append(*m_item);
    snapshot.originProcessID = ownerProcessID();
    return snapshot;
}

bool FakePasteboard::restore(const Snapshot& snapshot, qint64 expectedChangeCount) {
    // A restore that expects count 5 is refused once another copy has made it 6, which keeps the
    // newer contents.
    if (m_changeCount != expectedChangeCount)
        return false;
    return writeCarrying(snapshot.items.isEmpty() ? Item{} : markedRestored(snapshot.items.first()),
                         snapshot.originProcessID);
}

void FakePasteboard::whenFetched(qint64 changeCount, quint32 window, std::chrono::milliseconds limit,
                                 std::function<void(bool fetched)> done) {
    m_lastLimit = limit;
    m_waiters.append(Waiter{changeCount, window, std::move(done)});
}

void FakePasteboard::copyElsewhere(std::optional<Item> item, quint32 ownerWindow, std::optional<qint64> ownerProcess) {
    m_item = item && !item->entries.isEmpty() ? item : std::nullopt;
    m_owner = ownerWindow;
    m_ours = false;
    m_ownerProcessID = ownerProcess;
    ++m_changeCount;
    // Takes the watch out before calling it, so a new watched write made by the handler is not
    // wiped afterwards.
    if (auto watch = std::exchange(m_watch, nullptr))
        watch(WatchEvent::released);
    // The contents the waiters wait for are gone.
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (auto& waiter : waiters)
        waiter.done(false);
}

void FakePasteboard::copyTextElsewhere(const QString& text, quint32 owner) {
    copyElsewhere(Item{{{QStringLiteral("UTF8_STRING"), text.toUtf8()}}}, owner);
}

void FakePasteboard::fetchBy(quint32 window) {
    QList<Waiter> keep;
    QList<Waiter> fire;
    // A waiter from an earlier change count stays pending even when its window fetches;
    // copyElsewhere() or expireWaiters() later gives it false.
    for (auto& waiter : m_waiters)
        (waiter.window == window && waiter.changeCount == m_changeCount ? fire : keep).append(waiter);
    // Stored before the calls, so a waiter that a callback adds through whenFetched() is not lost.
    m_waiters = keep;
    for (auto& waiter : fire)
        waiter.done(true);
}

void FakePasteboard::expireWaiters() {
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (auto& waiter : waiters)
        waiter.done(false);
}

} // namespace talvorn::platform
