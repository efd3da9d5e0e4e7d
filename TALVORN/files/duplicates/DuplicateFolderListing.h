#pragma once

// The duplicate scan's walk reads folders ahead of itself, as the disk space scan does: the kernel's
// name lookups and metadata calls of a tree's folders were a fifth of a warm scan, made on one thread
// before any file could be read. Internal to the duplicate finder.
#include "TALVORN/files/diskactivity/FolderReadAhead.h"

#include <QByteArrayView>

#include <memory>

namespace talvorn::duplicates {

struct FolderListing;

// One name a folder's read gave, in the read's order, with its metadata; the name lies in its
// listing's buffer of names, so a read makes no string per entry. Hidden names are never looked at.
struct ListedItem {
    enum class Kind : quint8 { hidden, noStatus, listed };
    Kind kind = Kind::listed;
    quint32 nameAt = 0;
    quint32 nameSize = 0;
    FileStatus status; // when listed
    // A folder on the scanned volume within the depth limit, to be read in its turn.
    std::unique_ptr<FolderListing> child;
};

struct FolderListing : FolderListingBase<ListedItem> {};

// What a read makes of one entry: a hidden name is passed over unread, any other's metadata is read
// relative to the open folder.
struct EntryListing {
    FileOps& ops;
    quint64 device;
    qint64 depthLimit;

    void operator()(FolderListing& listing, const std::shared_ptr<FolderHandle>& handle, QByteArrayView name) const;
};

using FolderReading = FolderReadAhead<FolderListing, EntryListing>;

} // namespace talvorn::duplicates
