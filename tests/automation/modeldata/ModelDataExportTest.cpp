/*
 * Checks the exported JSON document in three ways: byte for byte against a golden file, at its
 * size limit, and for an empty report. The scan snapshots are filled in by hand, so no folder is
 * scanned. Each one goes through `ModelDataReport::build` and then `exportModelData`, which gives
 * either the bytes or an error.
 */
#include "TALVORN/automation/modeldata/ModelDataExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The directory macro has to be a string literal, because it is joined to the rest of the path at
// compile time.
QString golden() {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/modeldata/export.json");
}

// The folder flag also sets the third size field and the last field: a folder gets 1 and true, a
// file 0 and false.
DiskSpaceEntry entry(const QString& path, bool folder, qint64 logical, qint64 allocated) {
    return DiskSpaceEntry{path, folder, DiskSpaceSize{logical, allocated, folder ? 1 : 0, false}, folder};
}

// An Ollama store with names beyond the BMP, a path with a quote and items handed over out of order: by
// Unicode scalars U+FF21 comes before U+1F999, though UTF-16 would put it after.
ModelDataReport sample() {
    DiskSpaceSnapshot scan;
    scan.root.lastKnownPath = QStringLiteral("/home/u/.ollama/models");
    scan.completedAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    // Totals are plain inputs, not sums of the entries below. 4'300'000'000 is above 2^32
    // (4'294'967'296), so a size cut to 32 bits would change the output.
    scan.size = DiskSpaceSize{4'200'000'000, 4'300'000'000, 2, false};
    scan.fileCount = 3;
    scan.directoryCount = 4;
    scan.largestLimit = 1000;
    scan.issues = {QStringLiteral("blobs/partial: permission denied")};
    scan.issueCount = 1;
    scan.skippedLinks = 2;
    // In UTF-16, U+1F999 starts with the surrogate D83E, which is less than FF21, so comparing
    // code units would put it first. By scalar value FF21 is less than 1F999, the reverse of the
    // order given here.
    scan.files = {entry(QStringLiteral("manifests/registry/library/\U0001F999 \"llama\"/latest"), false, 512, 4096),
                  entry(QStringLiteral("blobs/sha256-") + QString(64, QLatin1Char('f')), false, 4'000'000'000, 4'000'002'048),
                  entry(QStringLiteral("blobs/\U0001F999.gguf"), false, 8, 4096),
                  entry(QStringLiteral("blobs/\uFF21.gguf"), false, 7, 4096)};
    scan.directories = {entry(QStringLiteral("blobs"), true, 4'000'000'007, 4'000'006'144)};
    return ModelDataReport::build(scan, ModelStoreKind::ollama);
}

TEST(ModelDataExport, theDocumentMatchesItsGoldenFormWithPathsInScalarOrder) {
    const auto data = exportModelData(sample());
    ASSERT_TRUE(data.has_value());
    QFile file(golden());
    // A golden file that cannot be opened leaves this empty, so the comparison reports a
    // difference.
    const QByteArray expected = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Compares raw bytes, so key order, spacing and escaping count as well as the values. The
    // failure below is not fatal, and the parsing checks still run.
    if (*data != expected) {
        // What came out, to compare with the golden file by eye.
        QFile actual(QDir::temp().filePath(QStringLiteral("model-data-export.actual.json")));
        if (actual.open(QIODevice::WriteOnly))
            actual.write(*data);
        ADD_FAILURE() << "differs from " << golden().toStdString() << "; written to " << actual.fileName().toStdString();
    }
    // It reads back as JSON with the slashes of every path restored.
    const QJsonObject parsed = QJsonDocument::fromJson(*data).object();
    EXPECT_EQ(parsed.value(QStringLiteral("selectedFolder")).toString(), QStringLiteral("/home/u/.ollama/models"));
    EXPECT_TRUE(parsed.value(QStringLiteral("partial")).toBool());
}

TEST(ModelDataExport, aDocumentOfSixteenMebibytesIsGivenAndOneByteMoreIsRefused) {
    ModelDataReport report = sample();
    // One empty issue puts its quotes into the base size. After that each ASCII x adds exactly one
    // byte, as it needs no escape. With a base of 2'000 and a limit of 16'777'216, the filler
    // would be 16'775'216 characters long.
    report.scan.issues = {QString()};
    const qsizetype base = exportModelData(report)->size();
    report.scan.issues = {QString(modelDataExportLimit - base, QLatin1Char('x'))};
    const auto exact = exportModelData(report);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->size(), modelDataExportLimit);
    // The limit itself is still allowed; this document is the limit plus one byte.
    report.scan.issues.first().append(QLatin1Char('x'));
    const auto over = exportModelData(report);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(errorDescription(over.error()),
              QStringLiteral("This report exceeds the 16 MiB export limit. Choose a smaller folder and scan again."));
}

TEST(ModelDataExport, anEmptyReportHasEmptyListsAndAnUnknownOwner) {
    DiskSpaceSnapshot scan;
    // The snapshot is otherwise left at its defaults. An overflowed size does not stop the export,
    // it only marks the document as partial.
    scan.size.overflow = true;
    const auto data = exportModelData(ModelDataReport::build(scan, std::nullopt));
    ASSERT_TRUE(data.has_value());
    const QJsonObject parsed = QJsonDocument::fromJson(*data).object();
    EXPECT_TRUE(parsed.value(QStringLiteral("rows")).toArray().isEmpty());
    EXPECT_TRUE(parsed.value(QStringLiteral("issues")).toArray().isEmpty());
    EXPECT_EQ(parsed.value(QStringLiteral("probableOwner")).toString(), QStringLiteral("Unknown"));
    EXPECT_TRUE(parsed.value(QStringLiteral("partial")).toBool()) << "an overflowed total is missing coverage";
    // Format name and version are written even when there are no rows. Changing either one breaks
    // this test and anything that reads them.
    EXPECT_EQ(parsed.value(QStringLiteral("format")).toString(), QStringLiteral("app.talvorn.model-data"));
    EXPECT_EQ(parsed.value(QStringLiteral("version")).toInt(), 1);
}

} // namespace
} // namespace talvorn
