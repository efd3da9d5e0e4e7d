#pragma once

#include "TALVORN/output/ImageToolError.h"
#include "TALVORN/output/ArchiveError.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/FileToolFailure.h"

#include <functional>
#include <variant>

namespace talvorn {

// What an image tool job ends with when it does not succeed.
using ImageToolFailure = FileToolFailure<ImageToolError>;

// Receives a running image job's reports on the engine's thread; it must not block.
using ImageToolProgress = std::function<void(const ArchiveProgress&)>;

} // namespace talvorn
