#pragma once

#include "TALVORN/vocabulary/DiskSpaceModel.h"
#include "TALVORN/vocabulary/SavedFolder.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// The three local model stores and their conventional folders under the home folder.
enum class ModelStoreKind { ollama, lmStudio, huggingFace };

// "Ollama", "LM Studio", "Hugging Face Hub": the display name and the stored form.
QString toString(ModelStoreKind kind);
std::optional<ModelStoreKind> modelStoreKind(const QString& name);
// ".ollama/models", ".lmstudio/models", ".cache/huggingface/hub".
QString modelStoreRelativePath(ModelStoreKind kind);
// What the page says of the store's sharing.
QString modelStoreNote(ModelStoreKind kind);
QList<ModelStoreKind> allModelStoreKinds();

// One checked store: its reference when it can be scanned, and the line the page shows for it.
struct ModelStoreLocation {
    ModelStoreKind kind = ModelStoreKind::ollama;
    QDateTime checkedAt;
    std::optional<SavedFolderReference> reference;
    QString status;

    friend bool operator==(const ModelStoreLocation&, const ModelStoreLocation&) = default;
};

// One labelled entry of a scan: what its name and place suggest it is, and who probably manages it.
struct ModelDataItem {
    DiskSpaceEntry entry;
    QString kind;
    QString probableOwner;
    QString evidence;
    bool isModelCandidate = false;
    bool isRepository = false;

    friend bool operator==(const ModelDataItem&, const ModelDataItem&) = default;
};

// The page's three lists.
enum class ModelDataFilter { candidates, repositories, files };
// "Model Candidates", "Repositories", "Largest Files".
QString toString(ModelDataFilter filter);

// One scan explained: its largest files and folders labelled by name and layout alone (no file is
// opened), with the store that probably manages the folder. A plain value, built once per scan.
struct ModelDataReport {
    DiskSpaceSnapshot scan;
    std::optional<ModelStoreKind> conventionalStore;
    QList<ModelDataItem> items;
    std::optional<ModelStoreKind> inferredStore;

    static ModelDataReport build(const DiskSpaceSnapshot& scan, std::optional<ModelStoreKind> conventionalStore);

    QString probableOwner() const;
    QString ownerEvidence() const;
    // The items of a list, largest first by the metric (then by path), cut to the scan's largest
    // limit, then those whose path, kind and owner contain `query` (case and accents ignored).
    QList<ModelDataItem> rankedItems(ModelDataFilter filter, DiskSpaceMetric metric, const QString& query) const;

    // "blobs/sha256-" and 64 lower-case hexadecimal digits, nothing deeper.
    static bool isOllamaBlobPath(const QString& relativePath);
    // "Model Repository", "Dataset Repository" or "Space Repository" for the hub's folder names.
    static std::optional<QString> repositoryKind(const QString& folderName);
    static QString itemOwner(const QString& relativePath, std::optional<ModelStoreKind> store, bool conventional);
    static ModelDataItem classifyFile(const DiskSpaceEntry& entry, std::optional<ModelStoreKind> store, bool conventional);
    static std::optional<ModelDataItem> classifyFolder(const DiskSpaceEntry& entry, std::optional<ModelStoreKind> store,
                                                       bool conventional);

    friend bool operator==(const ModelDataReport&, const ModelDataReport&) = default;
};

} // namespace talvorn
