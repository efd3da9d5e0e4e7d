#pragma once

#include "TALVORN/output/ArchiveStamp.h"

#include <QByteArray>

namespace talvorn {

// What a caller knows of the saved file it read or wrote: the file's stamp and the SHA-256 of its
// content. Passing it back to a save makes the save succeed only over that very file.
struct ClipboardStorageRevision {
    ArchiveStamp stamp;
    QByteArray digest;

    friend bool operator==(const ClipboardStorageRevision&, const ClipboardStorageRevision&) = default;
};

} // namespace talvorn
