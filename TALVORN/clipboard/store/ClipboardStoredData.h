#pragma once

#include "TALVORN/clipboard/store/ClipboardStorageRevision.h"

#include <QByteArray>

namespace talvorn {

// Saved bytes with the revision they were read at.
struct ClipboardStoredData {
    QByteArray data;
    ClipboardStorageRevision revision;

    friend bool operator==(const ClipboardStoredData&, const ClipboardStoredData&) = default;
};

} // namespace talvorn
