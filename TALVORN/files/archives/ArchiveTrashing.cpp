#include "TALVORN/files/archives/ArchiveTrashing.h"

#include "TALVORN/output/FileOps.h"
#include "platform/files/Trash.h"

#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

void trashArchiveParts(std::shared_ptr<FileOps> ops, std::shared_ptr<platform::Trash> trash,
                       const OtherArchiveListing& listing)
{
    if (!ops || !trash)
        return;
    // The Trash moves and stamps the parts on the disk: never on the main thread.
    (void)QtConcurrent::run([ops = std::move(ops), trash = std::move(trash), listing] {
        if (!listing.verifyParts(*ops))
            return;
        for (const QString& part : listing.paths)
            (void)trash->moveToTrash(part);
    });
}

} // namespace talvorn
