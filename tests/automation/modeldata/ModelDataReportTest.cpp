/*
 * Builds model data reports from scans made up in memory, so no test here touches a disk. Small
 * helpers make file and folder entries and wrap them in a snapshot, which ModelDataReport::build
 * turns into labelled items together with either a known store or std::nullopt. With std::nullopt
 * the manager has to be inferred from relative paths, while a named store settles it by location.
 * The tests then look items up by path, or ask for ranked lists, and compare the exact wording of
 * kinds, owners and evidence.
 */
#include "TALVORN/automation/modeldata/ModelDataReport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Exactly 64 lowercase characters follow the prefix. The name test below varies that length by one
// and the letter case to show where matching stops.
const QString blob = QStringLiteral("blobs/sha256-") + QString(64, QLatin1Char('a'));

// The same number goes into the first two size fields, so a test sets one value for an entry and
// need not care which of them is ranked.
DiskSpaceEntry file(const QString& path, qint64 bytes = 100) {
    return DiskSpaceEntry{path, false, DiskSpaceSize{bytes, bytes, 0, false}, false};
}
DiskSpaceEntry folder(const QString& path, qint64 bytes = 1000) {
    return DiskSpaceEntry{path, true, DiskSpaceSize{bytes, bytes, 0, false}, false};
}

// The snapshot's other fields keep their defaults. A test that depends on largestLimit has to set
// it on the returned value before building the report.
DiskSpaceSnapshot snapshot(QList<DiskSpaceEntry> files, QList<DiskSpaceEntry> folders = {}) {
    DiskSpaceSnapshot scan;
    scan.files = std::move(files);
    scan.directories = std::move(folders);
    return scan;
}

// Gives null when the report has no item for the path. The pointer leads into report.items, so the
// report must be a named variable that outlives it: a temporary report would leave it dangling.
const ModelDataItem* itemAt(const ModelDataReport& report, const QString& path) {
    const auto found = std::ranges::find(report.items, path, [](const ModelDataItem& i) { return i.entry.relativePath; });
    return found == report.items.end() ? nullptr : &*found;
}

TEST(ModelDataReport, anOllamaLayoutInAChosenFolderNamesOllamaByItsLayout) {
    const QString manifest = QStringLiteral("manifests/registry/library/name/tag");
    // Two entries are needed for the inference: the blob alone, tried further down, names no
    // store, and the manifest beside it is what turns the layout into an Ollama one.
    const auto report = ModelDataReport::build(snapshot({file(blob), file(manifest)}), std::nullopt);
    EXPECT_EQ(report.inferredStore, ModelStoreKind::ollama);
    const ModelDataItem* shared = itemAt(report, blob);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->kind, QStringLiteral("Shared Blob"));
    EXPECT_TRUE(shared->isModelCandidate);
    EXPECT_EQ(shared->probableOwner, QStringLiteral("Ollama"));
    // Only the two ends of the evidence are pinned: how the item was recognised comes first, and
    // where the owner's name came from comes last.
    EXPECT_TRUE(shared->evidence.startsWith(QStringLiteral("Ollama-style content-addressed blob name.")));
    EXPECT_TRUE(shared->evidence.endsWith(QStringLiteral(" Probable manager comes from the folder layout.")));
    EXPECT_EQ(itemAt(report, manifest)->kind, QStringLiteral("Manifest Metadata"));
    EXPECT_EQ(report.ownerEvidence(), QStringLiteral("Probable Ollama layout from scanned folder and file names. Contents and "
                                                     "exclusive ownership are not verified. Other items may have different owners."));

    // Without a manifest the same blob is only a file of unknown owner.
    const auto alone = ModelDataReport::build(snapshot({file(blob)}), std::nullopt);
    // The missing manifest changes the label as well as the owner: the path that was a Shared Blob
    // above falls back to Other File.
    EXPECT_FALSE(alone.inferredStore);
    EXPECT_EQ(alone.items[0].kind, QStringLiteral("Other File"));
    EXPECT_EQ(alone.items[0].evidence, QStringLiteral("File metadata only; contents were not inspected. Its owner is unknown."));
}

TEST(ModelDataReport, blobNamesAndRepositoryNamesMatchExactly) {
    EXPECT_TRUE(ModelDataReport::isOllamaBlobPath(blob));
    // Uppercase A is a hexadecimal digit too, yet it is refused. Together with the lengths 63 and
    // 65 and the leading folder below, this shows that the whole relative path must match, not a
    // part of it.
    EXPECT_FALSE(ModelDataReport::isOllamaBlobPath(QStringLiteral("blobs/sha256-") + QString(64, QLatin1Char('A'))));
    EXPECT_FALSE(ModelDataReport::isOllamaBlobPath(QStringLiteral("blobs/sha256-") + QString(63, QLatin1Char('a'))));
    EXPECT_FALSE(ModelDataReport::isOllamaBlobPath(QStringLiteral("blobs/sha256-") + QString(65, QLatin1Char('a'))));
    EXPECT_FALSE(ModelDataReport::isOllamaBlobPath(QStringLiteral("x/") + blob));
    EXPECT_EQ(ModelDataReport::repositoryKind(QStringLiteral("models--a")), QStringLiteral("Model Repository"));
    EXPECT_EQ(ModelDataReport::repositoryKind(QStringLiteral("datasets--a")), QStringLiteral("Dataset Repository"));
    EXPECT_EQ(ModelDataReport::repositoryKind(QStringLiteral("spaces--a")), QStringLiteral("Space Repository"));
    // A prefix with nothing after it names no repository, so there is no kind at all rather than
    // an empty one.
    EXPECT_FALSE(ModelDataReport::repositoryKind(QStringLiteral("models--")));
}

TEST(ModelDataReport, theHubStoreLabelsRepositoriesBlobsAndSnapshots) {
    const QString hash = QStringLiteral("0123abcd");
    // Ten entries go in and seven items come out. The three that drop out are the file starting
    // with "._", the file inside a folder starting with "._", and the folder called just
    // "models--".
    const auto report = ModelDataReport::build(
        snapshot({file(QStringLiteral("models--org--name/blobs/") + hash), file(QStringLiteral("datasets--org--name/blobs/") + hash),
                  file(QStringLiteral("models--org--name/snapshots/rev/model.safetensors")), file(QStringLiteral("._model.gguf")),
                  file(QStringLiteral("._cache/w.gguf")), file(QStringLiteral("Weights.BIN"))},
                 {folder(QStringLiteral("models--org--name")), folder(QStringLiteral("datasets--org--name")),
                  folder(QStringLiteral("models--")), folder(QStringLiteral("Name.mlpackage"))}),
        ModelStoreKind::huggingFace);
    struct Expect {
        const char* path;
        const char* kind;
        bool candidate;
        bool repository;
        const char* owner;
    };
    // Both blobs have the same hash, so only the repository folder above them decides: under
    // models-- the blob is a model candidate, under datasets-- it is not. Weights.BIN shows that
    // the extension is matched without regard to case, and Name.mlpackage that a folder can be a
    // candidate and a repository at once.
    const Expect expected[] = {
        {"models--org--name/blobs/0123abcd", "Model Repository Blob", true, false, "Hugging Face Hub"},
        {"datasets--org--name/blobs/0123abcd", "Repository Blob", false, false, "Hugging Face Hub"},
        {"models--org--name/snapshots/rev/model.safetensors", "SAFETENSORS Candidate", true, false, "Hugging Face Hub"},
        {"Weights.BIN", "Possible Model Data", true, false, "Hugging Face Hub"},
        {"models--org--name", "Model Repository", false, true, "Hugging Face Hub"},
        {"datasets--org--name", "Dataset Repository", false, true, "Hugging Face Hub"},
        {"Name.mlpackage", "Core ML Package Candidate", true, true, "Hugging Face Hub"},
    };
    // This count and the lookups in the loop work together: seven distinct paths found among seven
    // items leave no room for an unexpected one.
    ASSERT_EQ(report.items.size(), qsizetype(std::size(expected))) << "sidecars and a bare prefix give no item";
    for (const Expect& e : expected) {
        const ModelDataItem* item = itemAt(report, QString::fromUtf8(e.path));
        ASSERT_TRUE(item) << e.path;
        EXPECT_EQ(item->kind, QString::fromUtf8(e.kind)) << e.path;
        EXPECT_EQ(item->isModelCandidate, e.candidate) << e.path;
        EXPECT_EQ(item->isRepository, e.repository) << e.path;
        EXPECT_EQ(item->probableOwner, QString::fromUtf8(e.owner)) << e.path;
    }
    // The store was passed in, so the evidence points to the location here, where the inferred
    // Ollama case above points to the folder layout.
    EXPECT_TRUE(itemAt(report, QStringLiteral("models--org--name/snapshots/rev/model.safetensors"))
                    ->evidence.endsWith(QStringLiteral(" Probable manager comes from the conventional location.")));
    EXPECT_EQ(report.ownerEvidence(), QStringLiteral("Probable manager from the conventional ~/.cache/huggingface/hub location. "
                                                     "Application installation and exclusive ownership are not verified."));
}

TEST(ModelDataReport, lmStudioFoldersCountOnlyInItsOwnStoreAndTwoLayoutsNameNoOne) {
    const QList<DiskSpaceEntry> files{file(QStringLiteral("publisher/model/file.gguf"))};
    const QList<DiskSpaceEntry> folders{folder(QStringLiteral("publisher/model"))};
    // The same two entries are built twice. Told that this is the LM Studio store, the report
    // turns publisher/model into an item; without a store that folder gives none and just the
    // .gguf file remains, with an unknown owner.
    const auto store = ModelDataReport::build(snapshot(files, folders), ModelStoreKind::lmStudio);
    EXPECT_EQ(itemAt(store, QStringLiteral("publisher/model"))->kind, QStringLiteral("Possible Model Folder"));
    EXPECT_EQ(itemAt(store, QStringLiteral("publisher/model/file.gguf"))->probableOwner, QStringLiteral("LM Studio"));
    const auto chosen = ModelDataReport::build(snapshot(files, folders), std::nullopt);
    EXPECT_EQ(chosen.items.size(), 1);
    EXPECT_EQ(chosen.items[0].probableOwner, QStringLiteral("Unknown"));

    // The blob and the manifest suggest Ollama, the models--a--b/snapshots folder suggests the
    // Hub. With two candidates the report picks neither, and the blob's owner stays Unknown
    // although its layout alone would have named one.
    const auto both = ModelDataReport::build(snapshot({file(blob), file(QStringLiteral("manifests/x"))},
                                                      {folder(QStringLiteral("models--a--b/snapshots"))}),
                                             std::nullopt);
    EXPECT_FALSE(both.inferredStore);
    EXPECT_TRUE(both.ownerEvidence().startsWith(QStringLiteral("No single manager could be inferred.")));
    EXPECT_TRUE(std::ranges::all_of(both.items, [](const ModelDataItem& i) { return i.probableOwner == QStringLiteral("Unknown"); }));
}

TEST(ModelDataReport, theRankedListsOrderBySizeThenPathAndSearchOnlyWhatIsKept) {
    // b.gguf and a.gguf tie at 500 bytes and are given in reverse order, so a.gguf coming first in
    // the results can only be the work of the path comparison.
    auto scan = snapshot({file(QStringLiteral("b.gguf"), 500), file(QStringLiteral("a.gguf"), 500), file(QStringLiteral("c.txt"), 900),
                          file(QStringLiteral("Café.onnx"), 10)},
                         {folder(QStringLiteral("x.mlpackage"), 5000)});
    // The limit holds for each list on its own. Of the files, c.txt (900), a.gguf and b.gguf (500
    // each) are kept, and Café.onnx with 10 bytes is the fourth and falls out.
    scan.largestLimit = 3;
    const auto report = ModelDataReport::build(scan, std::nullopt);
    const auto paths = [](const QList<ModelDataItem>& items) {
        QStringList out;
        for (const ModelDataItem& item : items)
            out.append(item.entry.relativePath);
        return out;
    };
    EXPECT_EQ(paths(report.rankedItems(ModelDataFilter::candidates, DiskSpaceMetric::logical, {})),
              (QStringList{QStringLiteral("x.mlpackage"), QStringLiteral("a.gguf"), QStringLiteral("b.gguf")}));
    EXPECT_EQ(paths(report.rankedItems(ModelDataFilter::files, DiskSpaceMetric::logical, {})),
              (QStringList{QStringLiteral("c.txt"), QStringLiteral("a.gguf"), QStringLiteral("b.gguf")}))
        << "the largest files never show folders";
    // The cut comes before the search: a query narrows the kept entries and doesn't bring back a
    // smaller one.
    EXPECT_TRUE(report.rankedItems(ModelDataFilter::files, DiskSpaceMetric::logical, QStringLiteral("cafe")).isEmpty())
        << "beyond the limit nothing is found";
    // A query of blanks counts as no query, so all three kept files are listed.
    EXPECT_EQ(report.rankedItems(ModelDataFilter::files, DiskSpaceMetric::logical, QStringLiteral(" ")).size(), 3);
    // No path contains this text, so the match must come from other text of the item, such as its
    // kind, and letter case doesn't matter.
    EXPECT_EQ(paths(report.rankedItems(ModelDataFilter::candidates, DiskSpaceMetric::logical, QStringLiteral("CORE ml"))),
              QStringList{QStringLiteral("x.mlpackage")});
    // Zero means that nothing is kept, not that there is no limit.
    scan.largestLimit = 0;
    EXPECT_TRUE(ModelDataReport::build(scan, std::nullopt).rankedItems(ModelDataFilter::files, DiskSpaceMetric::logical, {}).isEmpty());
}

} // namespace
} // namespace talvorn
