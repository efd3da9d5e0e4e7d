#pragma once

#include "TALVORN/capture/library/CaptureMetadata.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <expected>

namespace talvorn {

// The whole ".talvorn-library.json": capture file name → record, and the known collection names.
struct CaptureLibraryIndex {
    static constexpr int currentVersion = 1;

    int version = currentVersion;
    QMap<QString, CaptureMetadata> records;
    QStringList collections;

    QByteArray toJson() const;
    // Fails with a sentence when the text is no index: a key missing, a value of the wrong type or a
    // record that cannot be read. The version is not judged here.
    static std::expected<CaptureLibraryIndex, QString> fromJson(const QByteArray& data);

    friend bool operator==(const CaptureLibraryIndex&, const CaptureLibraryIndex&) = default;
};

} // namespace talvorn
