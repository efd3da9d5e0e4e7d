#pragma once

#include "TALVORN/files/archives/OtherArchiveListing.h"

#include <memory>

namespace talvorn {

namespace platform {
class Trash;
}

class FileOps;

// Moves every part of an extracted archive to the Trash on a thread of its own, in one request, and
// only while each part is still the very file that was listed: a part replaced since the preview is
// left where it is, and so are the others. The outcome is not reported.
void trashArchiveParts(std::shared_ptr<FileOps> ops, std::shared_ptr<platform::Trash> trash,
                       const OtherArchiveListing& listing);

} // namespace talvorn
