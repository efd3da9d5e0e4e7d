#include "TALVORN/files/duplicates/DuplicateFolderListing.h"

#include <algorithm>
#include <sys/stat.h>

namespace talvorn::duplicates {

void EntryListing::operator()(FolderListing& listing, const std::shared_ptr<FolderHandle>& handle, QByteArrayView name) const {
    using Kind = ListedItem::Kind;
    ListedItem item;
    // Every name is kept whatever its bytes: the walk makes lossless text of it.
    listing.keepName(item, name);
    if (name.front() == '.') {
        item.kind = Kind::hidden;
        listing.items.push_back(std::move(item));
        return;
    }
    // The record's name is the read's own, which ends in a NUL as the call needs: nothing is copied.
    const auto status = ops.status(handle->fd(), QByteArray::fromRawData(name.data(), name.size()));
    if (!status) {
        item.kind = Kind::noStatus;
    } else {
        item.status = *status;
        if (status->device == device && S_ISDIR(status->mode) && listing.level < depthLimit) {
            item.child = std::make_unique<FolderListing>();
            item.child->parent = handle;
            item.child->name = name.toByteArray();
            item.child->seen = *status;
            item.child->level = listing.level + 1;
        }
    }
    listing.items.push_back(std::move(item));
}

} // namespace talvorn::duplicates
