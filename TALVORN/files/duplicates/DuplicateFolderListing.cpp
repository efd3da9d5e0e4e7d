#include "TALVORN/files/duplicates/DuplicateFolderListing.h"

#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace talvorn::duplicates {

namespace {

bool validUtf8(QByteArrayView name) {
    // Most names are plain ASCII: no decoder is made for them.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return true;
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(name);
    return !decoder.hasError() && !decoded.isNull();
}

} // namespace

void FolderReading::start(int workers) {
    m_workerCount = workers;
    for (int i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { work(); });
}

void FolderReading::finish() {
    {
        const std::lock_guard lock(m_lock);
        m_finished = true;
    }
    m_work.notify_all();
    m_workers.clear();
}

void FolderReading::need(FolderListing& listing) {
    std::unique_lock lock(m_lock);
    if (listing.state == FolderListing::State::waiting) {
        listing.state = FolderListing::State::reading;
        // Usually the last one put there: the walk goes down where the workers would next.
        if (const auto found = std::find(m_waiting.rbegin(), m_waiting.rend(), &listing); found != m_waiting.rend())
            m_waiting.erase(std::next(found).base());
        lock.unlock();
        read(listing);
        lock.lock();
        publish(listing);
        return;
    }
    m_ready.wait(lock, [&] { return listing.state == FolderListing::State::ready; });
}

void FolderReading::walked(qint64 items) {
    bool freed = false;
    {
        const std::lock_guard lock(m_lock);
        freed = m_ahead >= m_budget && m_ahead - items < m_budget;
        m_ahead -= items;
    }
    // Only a walk that frees room under the bound has anything new for the workers.
    if (freed)
        m_work.notify_all();
}

void FolderReading::work() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_work.wait(lock, [&] { return m_finished || (!m_waiting.empty() && m_ahead < m_budget); });
        if (m_finished)
            return;
        FolderListing& listing = *m_waiting.back();
        m_waiting.pop_back();
        listing.state = FolderListing::State::reading;
        lock.unlock();
        read(listing);
        lock.lock();
        publish(listing);
    }
}

void FolderReading::publish(FolderListing& listing) {
    listing.state = FolderListing::State::ready;
    m_ahead += qint64(listing.items.size());
    int added = 0;
    for (auto item = listing.items.rbegin(); item != listing.items.rend(); ++item)
        if (item->child) {
            m_waiting.push_back(item->child.get());
            ++added;
        }
    m_ready.notify_all();
    for (int i = 0; i < std::min(added, m_workerCount); ++i)
        m_work.notify_one();
}

void FolderReading::read(FolderListing& listing) {
    if (listing.parent) {
        const auto fd = m_ops.openFolder(listing.parent->fd(), listing.name);
        listing.parent.reset();
        if (!fd) {
            listing.opened = FolderListing::Opened::cannotOpen;
            return;
        }
        const auto opened = m_ops.status(*fd, {});
        const FileStatus& seen = listing.seen;
        if (!opened || opened->device != m_device || opened->inode != seen.inode || opened->birthSeconds != seen.birthSeconds ||
            opened->birthNanoseconds != seen.birthNanoseconds) {
            m_ops.close(*fd);
            listing.opened = FolderListing::Opened::changed;
            return;
        }
        DIR* stream = ::fdopendir(*fd);
        if (!stream) {
            m_ops.close(*fd);
            listing.opened = FolderListing::Opened::cannotRead;
            return;
        }
        listing.handle = std::make_shared<FolderHandle>(stream);
    }
    const std::shared_ptr<FolderHandle> handle = std::move(listing.handle);
    using Kind = ListedItem::Kind;
    for (int count = 0;; ++count) {
        if (count % 256 == 255 && m_stop.stop_requested())
            return; // the walk answers the cancel
        errno = 0;
        const dirent* entry = ::readdir(handle->stream);
        if (!entry) {
            listing.readError = errno != 0;
            return;
        }
        const QByteArrayView name(entry->d_name, qsizetype(std::strlen(entry->d_name)));
        ListedItem item;
        if (!validUtf8(name)) {
            item.kind = Kind::badName;
            listing.items.push_back(std::move(item));
            continue;
        }
        if (name == "." || name == "..")
            continue;
        item.nameAt = quint32(listing.names.size());
        item.nameSize = quint32(name.size());
        listing.names.insert(listing.names.end(), name.begin(), name.end());
        listing.names.push_back('\0');
        if (name.front() == '.') {
            item.kind = Kind::hidden;
            listing.items.push_back(std::move(item));
            continue;
        }
        // The record's name is the read's own, which ends in a NUL as the call needs: nothing is copied.
        const auto status = m_ops.status(handle->fd(), QByteArray::fromRawData(name.data(), name.size()));
        if (!status) {
            item.kind = Kind::noStatus;
        } else {
            item.status = *status;
            if (status->device == m_device && S_ISDIR(status->mode) && listing.level < m_depthLimit) {
                item.child = std::make_unique<FolderListing>();
                item.child->parent = handle;
                item.child->name = name.toByteArray();
                item.child->seen = *status;
                item.child->level = listing.level + 1;
            }
        }
        listing.items.push_back(std::move(item));
    }
}

} // namespace talvorn::duplicates
