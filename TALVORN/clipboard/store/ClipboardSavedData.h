#pragma once

#include "TALVORN/clipboard/store/ClipboardStorageRevision.h"

namespace talvorn {

// The outcome of a save: the committed file's revision, and whether the folder was synchronised to
// disk after the rename (only then has the new name surely reached the disk).
struct ClipboardSavedData {
    ClipboardStorageRevision revision;
    bool directorySyncConfirmed = false;
};

} // namespace talvorn
