#pragma once

#include "TALVORN/automation/modeldata/ModelDataReport.h"

#include <QDateTime>
#include <expected>
#include <functional>
#include <memory>
#include <stop_token>

namespace talvorn {

class FolderAccessing;

// Checks the three conventional model stores under the home folder: each must be a real folder,
// reached one component at a time without following a link, on a local file system; then a folder
// reference is made for it, and the folder must still be the one checked. Reads metadata only, never a
// store's contents. Blocking: run it off the main thread.
class ModelStoreLocator final {
public:
    enum class LocationError { notFound, unavailable };
    static QString errorDescription(LocationError error);
    static inline const QString availableStatus = QStringLiteral("Available · not scanned");

    struct Cancelled {};

    struct Dependencies {
        QString home;
        std::shared_ptr<FolderAccessing> access;
        // Whether the file system of the open folder `fd` (at `path`) is local. Null: its type by
        // statfs, network types not local, and a user-space one by its mount (sshfs is not local).
        std::function<std::optional<bool>(int fd, const QString& path)> isLocal = {};
        std::function<QDateTime()> now = {};
    };

    explicit ModelStoreLocator(Dependencies dependencies);

    // One location per store, in the order Ollama, LM Studio, Hugging Face Hub; a failure of one store
    // is its status. Only a stop request ends it without a list.
    std::expected<QList<ModelStoreLocation>, Cancelled> checkLocations(std::stop_token stop = {}) const;

    // The type of a file system by its statfs magic: false for the network ones, true for the rest,
    // none for a user-space file system (its mount says more).
    static std::optional<bool> localByType(long type);

private:
    std::expected<FolderIdentity, QString> checkLocation(ModelStoreKind kind, std::stop_token stop, bool& cancelled) const;

    Dependencies m_deps;
};

} // namespace talvorn
