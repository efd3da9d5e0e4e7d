#pragma once

#include "TALVORN/clipboard/store/ClipboardImportError.h"
#include "TALVORN/clipboard/store/ClipboardImportPreview.h"
#include "TALVORN/clipboard/store/SQLiteReader.h"
#include "TALVORN/clipboard/importing/RaycastExportRecord.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <expected>
#include <variant>

namespace talvorn {

class RaycastExportDecoding;

// Reads the clipboard history of Maccy, Alfred and Clipy from private copies of their databases, and
// of Raycast from a settings export the user chose, into previews. The other application's files are
// only ever read. Every function blocks and holds no state: run it away from the main thread.
class ClipboardImporter final {
public:
    static constexpr qint64 imageBudget = 67'108'864;
    static constexpr qint64 imageByteLimit = 16'777'216;
    static constexpr qint64 textByteLimit = 65'536;
    static constexpr int rowLimit = 40'000;
    static constexpr int copyLimit = 5'000;
    static constexpr qint64 exportByteLimit = 536'870'912;
    static constexpr double referenceOffset = 978'307'200.0;

    // The pasteboard representations of one Maccy or Clipy copy.
    struct Copy {
        QHash<QString, qint64> sizes;
        QHash<QString, QByteArray> values;
    };
    struct ImageToFetch {
        QString type;
        qint64 size = 0;
        friend bool operator==(const ImageToFetch&, const ImageToFetch&) = default;
    };
    struct NothingUsable {
        friend bool operator==(NothingUsable, NothingUsable) = default;
    };
    using Choice = std::variant<ClipboardRawPayload, ImageToFetch, NothingUsable>;

    // A database source at its first existing location under `home`; copies go to a folder made in
    // `temporaryFolder`.
    static std::expected<ClipboardImportPreview, ClipboardImportError>
    preview(ClipboardImportSource source, const QString& home, const QString& temporaryFolder);
    static std::expected<ClipboardImportPreview, ClipboardImportError>
    readDatabase(ClipboardImportSource source, const QString& databasePath, const QString& temporaryFolder);
    // A Raycast settings export, opened with `passphrase` by the export reader.
    static std::expected<ClipboardImportPreview, ClipboardImportError>
    previewRaycastExport(const QString& exportPath, const QString& passphrase, const RaycastExportDecoding& reader,
                         double now);

    static std::expected<ClipboardImportPreview, ClipboardImportError> readMaccy(const SQLiteReader& reader,
                                                                                 qint64 budget);
    static std::expected<ClipboardImportPreview, ClipboardImportError> readClipy(const SQLiteReader& reader,
                                                                                 qint64 budget);
    static std::expected<ClipboardImportPreview, ClipboardImportError>
    readAlfred(const SQLiteReader& reader, const QString& imageFolder, qint64 budget);

    static Choice choosePayload(const Copy& copy);
    static std::expected<std::optional<QByteArray>, ClipboardImportError>
    maccyImage(const SQLiteReader& reader, qint64 key, const QString& type);
    static std::expected<std::optional<QByteArray>, ClipboardImportError>
    clipyImage(const SQLiteReader& reader, const QString& historyID, const QString& type);
    static ClipboardImportPreview raycastPreview(const QList<RaycastExportRecord>& records, double now);

    // The identifier of the application bundle at `path` from its Info.plist; empty when there is none.
    static QString bundleIdentifier(const QString& path);
};

} // namespace talvorn
