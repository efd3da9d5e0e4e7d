#pragma once

#include "TALVORN/vocabulary/DiskSpaceFailure.h"
#include "TALVORN/vocabulary/DiskSpaceModel.h"
#include "TALVORN/vocabulary/SavedFolder.h"

#include <expected>
#include <functional>
#include <stop_token>

namespace talvorn {

// Measuring a folder as a tool other than the files' disk-space analyser asks for it: one scan of the
// folder a reference finds, from its metadata alone. The files' disk-space scanner implements it and
// the shell hands it to the local model data, so they need nothing else of the files. Blocking: call
// it off the main thread; `progress` is called on the calling thread.
class DiskSpaceScanning {
public:
    using Progress = std::function<void(const DiskSpaceProgress&)>;

    virtual ~DiskSpaceScanning() = default;

    // A stop request ends the scan with a cancelled failure.
    virtual std::expected<DiskSpaceSnapshot, DiskSpaceFailure> scan(const SavedFolderReference& reference,
                                                                    const Progress& progress,
                                                                    std::stop_token stop = {}) const = 0;
};

} // namespace talvorn
