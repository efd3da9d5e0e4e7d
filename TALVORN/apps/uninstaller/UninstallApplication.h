#pragma once

#include "TALVORN/output/ArchiveStamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace talvorn {

// One home-folder application as the reader found it: its desktop entry (the identity anchor), the
// payload that entry starts, and what identifies both at the moment of reading.
struct UninstallApplication {
    // The desktop entry, a direct child of the data folder's "applications".
    QString url;
    // The entry's file reference (path, device, inode, birth time) as JSON, to find it again.
    QByteArray bookmark;
    QString name;
    // The desktop-file id, the entry's file name without ".desktop".
    QString bundleID;
    // The version the entry states; empty when it states none.
    QString version;
    // The entry's stamp when it was read.
    ArchiveStamp stamp;
    // SHA-256 of the entry's bytes.
    QByteArray metadataDigest;
    // Session services of its own (DBusActivatable).
    bool hasEmbeddedServices = false;
    // The AppImage, or the top folder below a home application folder.
    QString payload;
    bool payloadIsFolder = false;
    // Up to three forms of the name that data folders may be named after; each already checked.
    QStringList nameVariants;

    friend bool operator==(const UninstallApplication&, const UninstallApplication&) = default;
};

} // namespace talvorn
