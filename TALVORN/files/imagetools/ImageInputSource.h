#pragma once

#include "TALVORN/files/imagetools/ImageToolFailure.h"
#include "TALVORN/files/imagetools/ImageToolRecords.h"
#include "TALVORN/output/ArchiveCancellation.h"

#include <QByteArray>

#include <expected>
#include <optional>

namespace talvorn {

class FileOps;

// One loaded picture read again, proven to be exactly the file that was loaded.
struct ImageInputSource {
    QByteArray bytes;
    std::optional<QByteArray> quarantine;
};

// The SHA-256 of picture bytes, as inputs record it.
QByteArray imageDigest(const QByteArray& bytes);

// Reads the input's file through its captured root: a recorded size outside 1 to 32 MiB is `limit`
// before anything is read; a changed identity stamp is the output layer's error; the same identity with
// other bytes is `changed`. Blocking; on the engine's thread.
std::expected<ImageInputSource, ImageToolFailure> readInputSource(FileOps& ops, const ImageToolInput& input,
                                                                  const ArchiveCancellation& cancellation = {});

} // namespace talvorn
