/*
 * Labels the entries of a disk scan by name and position, and infers which model store the scanned
 * folder belongs to. build is the way in: it drops sidecars, settles one store for the whole scan,
 * then passes files to classifyFile and folders to classifyFolder. Both ask itemOwner for the
 * owner, which demands more evidence when the store was inferred than when the location is
 * conventional. The tests on a path's first component work only if the scan started at the store's
 * own folder. rankedItems later filters, sorts and searches the finished items without changing
 * the report.
 */
#include "TALVORN/automation/modeldata/ModelDataReport.h"

#include "TALVORN/kit/SearchText.h"

#include <QFileInfo>
#include <algorithm>

namespace talvorn {

namespace {

const QString e1 = QStringLiteral("Blob inside a Hugging Face-style repository. Snapshots may share it; not every blob is model weights.");
const QString e2 = QStringLiteral("Ollama-style content-addressed blob name. It may contain weights or supporting data and may serve "
                                  "several models. No manifest ownership was resolved.");
const QString e3 = QStringLiteral("Possible model format from the filename extension; file contents and compatibility are not validated.");
const QString e4 = QStringLiteral("This extension is also used for non-model data. Its purpose and owner are unverified.");
const QString e5 = QStringLiteral("File metadata only; contents were not inspected.");
const QString e6 = QStringLiteral("Folder name and layout only. This total includes all scanned regular files in the folder. Nested "
                                  "rows and parent totals overlap; do not add them together. Shared use is unverified.");
// The endings start with a space because classifyFile joins one of them straight to a sentence
// above.
const QString s1 = QStringLiteral(" Its owner is unknown.");
const QString s2 = QStringLiteral(" Probable manager comes from the conventional location.");
const QString s3 = QStringLiteral(" Probable manager comes from the folder layout.");
// This text is also a marker: classifyFile compares the owner with it to pick the ending, so
// itemOwner must return exactly this for an item without an owner.
const QString unknown = QStringLiteral("Unknown");

// Empty parts are skipped, so "/blobs//x/" gives "blobs" and "x", and an empty path gives an empty
// list.
QStringList components(const QString& path) {
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Looks at the last component, so a dot in a parent folder's name has no effect: "v1.5/Model.GGUF"
// gives "gguf". For an empty path the index is -1, value returns an empty string, and so the
// extension is empty too.
QString extension(const QString& path) {
    return QFileInfo(components(path).value(components(path).size() - 1)).suffix().toLower();
}

// A sidecar of another system ("._name") or anything inside a folder so named never becomes an item.
bool isSidecar(const QString& path) {
    return std::ranges::any_of(components(path), [](const QString& part) { return part.startsWith(QLatin1String("._")); });
}

} // namespace

QString toString(ModelStoreKind kind) {
    switch (kind) {
    case ModelStoreKind::ollama:
        return QStringLiteral("Ollama");
    case ModelStoreKind::lmStudio:
        return QStringLiteral("LM Studio");
    case ModelStoreKind::huggingFace:
        return QStringLiteral("Hugging Face Hub");
    }
    return {};
}

// The reverse of toString, by exact and case-sensitive comparison. Changing a display name
// therefore makes names stored before the change unreadable here.
std::optional<ModelStoreKind> modelStoreKind(const QString& name) {
    for (ModelStoreKind kind : allModelStoreKinds())
        if (toString(kind) == name)
            return kind;
    return std::nullopt;
}

// Has no leading "~/"; those who show the path put it in front.
QString modelStoreRelativePath(ModelStoreKind kind) {
    switch (kind) {
    case ModelStoreKind::ollama:
        return QStringLiteral(".ollama/models");
    case ModelStoreKind::lmStudio:
        return QStringLiteral(".lmstudio/models");
    case ModelStoreKind::huggingFace:
        return QStringLiteral(".cache/huggingface/hub");
    }
    return {};
}

QString modelStoreNote(ModelStoreKind kind) {
    switch (kind) {
    case ModelStoreKind::ollama:
        return QStringLiteral("Blobs may be shared by multiple model versions and applications using Ollama.");
    case ModelStoreKind::lmStudio:
        return QStringLiteral("Model files may also be used by other applications. Exclusive ownership is not verified.");
    case ModelStoreKind::huggingFace:
        return QStringLiteral("This cache is shared by libraries. Repository snapshots may reference the same blobs.");
    }
    return {};
}

// Sets the order of the rows on the page and the kinds that modelStoreKind can find, so a new kind
// must be added here as well as to the switches.
QList<ModelStoreKind> allModelStoreKinds() {
    return {ModelStoreKind::ollama, ModelStoreKind::lmStudio, ModelStoreKind::huggingFace};
}

QString toString(ModelDataFilter filter) {
    switch (filter) {
    case ModelDataFilter::candidates:
        return QStringLiteral("Model Candidates");
    case ModelDataFilter::repositories:
        return QStringLiteral("Repositories");
    case ModelDataFilter::files:
        return QStringLiteral("Largest Files");
    }
    return {};
}

bool ModelDataReport::isOllamaBlobPath(const QString& relativePath) {
    const QStringList parts = components(relativePath);
    if (parts.size() != 2 || parts[0] != QLatin1String("blobs") || !parts[1].startsWith(QLatin1String("sha256-")))
        return false;
    // "sha256-" is 7 characters long, so a full blob name has 71. The view points into parts,
    // which lives until the function returns.
    const QStringView digits = QStringView(parts[1]).mid(7);
    return digits.size() == 64 && std::ranges::all_of(digits, [](QChar c) {
               return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
           });
}

// The length tests ask for at least one character after the prefix: "models--" alone is no
// repository, "models--a" is.
std::optional<QString> ModelDataReport::repositoryKind(const QString& name) {
    if (name.startsWith(QLatin1String("models--")) && name.size() > 8)
        return QStringLiteral("Model Repository");
    if (name.startsWith(QLatin1String("datasets--")) && name.size() > 10)
        return QStringLiteral("Dataset Repository");
    if (name.startsWith(QLatin1String("spaces--")) && name.size() > 8)
        return QStringLiteral("Space Repository");
    return std::nullopt;
}

QString ModelDataReport::itemOwner(const QString& path, std::optional<ModelStoreKind> store, bool conventional) {
    if (!store)
        return unknown;
    // In a conventional location the place itself is the evidence, so even a file of unrecognized
    // form gets the store's name.
    if (conventional)
        return toString(*store);
    switch (*store) {
    case ModelStoreKind::ollama:
        // With an inferred store the item's own path must fit the layout. A stray "notes.txt"
        // beside the blobs stays unknown.
        return isOllamaBlobPath(path) || path.startsWith(QLatin1String("manifests/")) ? toString(*store) : unknown;
    case ModelStoreKind::lmStudio:
        // build infers no LM Studio layout, so this case needs a caller that passes the store
        // itself with conventional false.
        return unknown;
    case ModelStoreKind::huggingFace: {
        const QStringList parts = components(path);
        // The first component decides, so entries at whatever depth below "models--a--b" have the
        // same owner.
        return !parts.isEmpty() && repositoryKind(parts.first()) ? toString(*store) : unknown;
    }
    }
    return unknown;
}

// The first matching branch wins, and store layout comes before extension: a file in a
// repository's blobs folder is labelled by its place, whatever its name ends with.
ModelDataItem ModelDataReport::classifyFile(const DiskSpaceEntry& entry, std::optional<ModelStoreKind> store,
                                            bool conventional) {
    ModelDataItem item{entry, {}, {}, {}, false, false};
    const QString& path = entry.relativePath;
    const QStringList parts = components(path);
    const QString type = extension(path);
    QString base;
    // Three parts mean the file lies inside the blobs folder, as in "models--a--b/blobs/c". The
    // size test must come first, since parts[0] and parts[1] are read after it.
    if (store == ModelStoreKind::huggingFace && parts.size() >= 3 && repositoryKind(parts[0])
        && parts[1] == QLatin1String("blobs")) {
        // Blobs of dataset and space repositories get the general label and are no model
        // candidates.
        const bool model = parts[0].startsWith(QLatin1String("models--"));
        item.kind = model ? QStringLiteral("Model Repository Blob") : QStringLiteral("Repository Blob");
        item.isModelCandidate = model;
        base = e1;
    } else if (store == ModelStoreKind::ollama && isOllamaBlobPath(path)) {
        // A blob name has no dot and thus no extension, so without this branch it would end up as
        // "Other File".
        item.kind = QStringLiteral("Shared Blob");
        item.isModelCandidate = true;
        base = e2;
    } else if (type == QLatin1String("gguf") || type == QLatin1String("safetensors") || type == QLatin1String("onnx")
               || type == QLatin1String("mlmodel")) {
        item.kind = type.toUpper() + QStringLiteral(" Candidate");
        item.isModelCandidate = true;
        base = e3;
    } else if (type == QLatin1String("bin") || type == QLatin1String("pt") || type == QLatin1String("pth")) {
        item.kind = QStringLiteral("Possible Model Data");
        item.isModelCandidate = true;
        base = e4;
    } else {
        // Neither label makes a candidate; these files are reached through the files filter of
        // rankedItems.
        item.kind = store == ModelStoreKind::ollama && path.startsWith(QLatin1String("manifests/"))
                        ? QStringLiteral("Manifest Metadata")
                        : QStringLiteral("Other File");
        base = e5;
    }
    item.probableOwner = itemOwner(path, store, conventional);
    // The owner is tested first, then the location. A blob in an inferred Ollama store gets e2 and
    // s3, while a "gguf" file in a folder without a store gets e3 and s1.
    item.evidence = base + (item.probableOwner == unknown ? s1 : conventional ? s2 : s3);
    return item;
}

// An empty result means the folder is of no interest, and build leaves it out of the items.
std::optional<ModelDataItem> ModelDataReport::classifyFolder(const DiskSpaceEntry& entry, std::optional<ModelStoreKind> store,
                                                             bool conventional) {
    const QStringList parts = components(entry.relativePath);
    ModelDataItem item{entry, {}, itemOwner(entry.relativePath, store, conventional), e6, false, false};
    const QString type = extension(entry.relativePath);
    // Top-level folders alone match, so "models--a--b" is listed as a repository while its "blobs"
    // and "snapshots" folders are not.
    if (parts.size() == 1 && store == ModelStoreKind::huggingFace && repositoryKind(parts[0])) {
        item.kind = *repositoryKind(parts[0]);
        item.isRepository = true;
    } else if (parts.size() == 2 && store == ModelStoreKind::lmStudio) {
        item.kind = QStringLiteral("Possible Model Folder");
        item.isRepository = true;
    } else if (type == QLatin1String("mlmodelc") || type == QLatin1String("mlpackage")) {
        item.kind = QStringLiteral("Core ML Package Candidate");
        item.isModelCandidate = true;
        item.isRepository = true;
    } else {
        return std::nullopt;
    }
    return item;
}

ModelDataReport ModelDataReport::build(const DiskSpaceSnapshot& scan, std::optional<ModelStoreKind> conventionalStore) {
    ModelDataReport report;
    report.scan = scan;
    report.conventionalStore = conventionalStore;
    QList<DiskSpaceEntry> files;
    QList<DiskSpaceEntry> folders;
    for (const DiskSpaceEntry& entry : scan.files)
        if (!isSidecar(entry.relativePath))
            files.append(entry);
    for (const DiskSpaceEntry& entry : scan.directories)
        if (!isSidecar(entry.relativePath))
            folders.append(entry);
    // A blob name alone does not settle it; there must be a sign of manifests as well. Either a
    // file below "manifests/" or the folder itself will do, since the lists hold the largest
    // entries and may lack small manifest files.
    const bool ollama = std::ranges::any_of(files, [](const DiskSpaceEntry& e) { return isOllamaBlobPath(e.relativePath); })
                        && (std::ranges::any_of(files, [](const DiskSpaceEntry& e) {
                                return e.relativePath.startsWith(QLatin1String("manifests/"));
                            })
                            || std::ranges::any_of(folders, [](const DiskSpaceEntry& e) {
                                   return e.relativePath == QLatin1String("manifests");
                               }));
    // Asks for a repository folder with one of the three known folders directly inside, because a
    // name starting with "models--" could be chance.
    const bool hub = std::ranges::any_of(folders, [](const DiskSpaceEntry& e) {
        const QStringList parts = components(e.relativePath);
        return parts.size() == 2 && repositoryKind(parts[0])
               && (parts[1] == QLatin1String("blobs") || parts[1] == QLatin1String("snapshots")
                   || parts[1] == QLatin1String("refs"));
    });
    // A conventional store overrules the layout. If both layouts are found, or neither,
    // inferredStore stays empty and the items get an unknown owner.
    if (conventionalStore)
        report.inferredStore = conventionalStore;
    else if (ollama && !hub)
        report.inferredStore = ModelStoreKind::ollama;
    else if (hub && !ollama)
        report.inferredStore = ModelStoreKind::huggingFace;
    const bool conventional = conventionalStore.has_value();
    // Labelling waits until here because it depends on the store, which takes a look at the whole
    // scan to infer.
    for (const DiskSpaceEntry& entry : std::as_const(files))
        report.items.append(classifyFile(entry, report.inferredStore, conventional));
    for (const DiskSpaceEntry& entry : std::as_const(folders))
        if (auto item = classifyFolder(entry, report.inferredStore, conventional))
            report.items.append(*item);
    return report;
}

QString ModelDataReport::probableOwner() const {
    return inferredStore ? toString(*inferredStore) : unknown;
}

QString ModelDataReport::ownerEvidence() const {
    // Tested first because build sets inferredStore in this case too, and the location is the
    // stronger reason to give.
    if (conventionalStore)
        return QStringLiteral("Probable manager from the conventional ~/") + modelStoreRelativePath(*conventionalStore)
               + QStringLiteral(" location. Application installation and exclusive ownership are not verified.");
    if (inferredStore)
        return QStringLiteral("Probable ") + toString(*inferredStore)
               + QStringLiteral(" layout from scanned folder and file names. Contents and exclusive ownership are not "
                                "verified. Other items may have different owners.");
    return QStringLiteral("No single manager could be inferred. File extensions identify possible formats, not the "
                          "application that owns them.");
}

QList<ModelDataItem> ModelDataReport::rankedItems(ModelDataFilter filter, DiskSpaceMetric metric, const QString& query) const {
    QList<ModelDataItem> ranked;
    for (const ModelDataItem& item : items) {
        // The last case is the files filter, which takes files of all kinds and leaves out
        // folders.
        const bool belongs = filter == ModelDataFilter::candidates     ? item.isModelCandidate
                             : filter == ModelDataFilter::repositories ? item.isRepository
                                                                       : !item.entry.isDirectory;
        if (belongs)
            ranked.append(item);
    }
    // Equal sizes are ordered by path, so the list does not depend on the order of the scan. This
    // is plain QString order, unlike the order by composed scalars in the export.
    std::ranges::stable_sort(ranked, [metric](const ModelDataItem& a, const ModelDataItem& b) {
        const qint64 left = sizeIn(a.entry.size, metric);
        const qint64 right = sizeIn(b.entry.size, metric);
        if (left != right)
            return left > right;
        return a.entry.relativePath < b.entry.relativePath;
    });
    // The cut comes before the search. With a limit of 100, the candidate ranked 101st cannot be
    // found by searching for its name. A negative limit gives an empty list.
    if (ranked.size() > scan.largestLimit)
        ranked.resize(std::max<qint64>(0, scan.largestLimit));
    if (query.isEmpty())
        return ranked;
    QList<ModelDataItem> found;
    // Query and text go through the same folding, so a plain substring test is enough. As the
    // owner is part of the text, searching for "unknown" finds the items without one.
    const QString folded = searchFolded(query);
    for (const ModelDataItem& item : std::as_const(ranked))
        if (searchFolded(item.entry.relativePath + QLatin1Char(' ') + item.kind + QLatin1Char(' ') + item.probableOwner)
                .contains(folded))
            found.append(item);
    return found;
}

} // namespace talvorn
