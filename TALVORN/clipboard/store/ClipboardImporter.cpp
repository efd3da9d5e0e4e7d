/*
 * Reads another clipboard application's history into a ClipboardImportPreview. For a database,
 * preview finds the file, and readDatabase copies it into a temporary folder and has the copy read
 * by readMaccy, readClipy or readAlfred. Maccy and Clipy can hold several rows per copy, so group
 * gathers them and convert picks one payload for each; Alfred's rows become items directly. A
 * Raycast export goes through previewRaycastExport, which decodes the file and passes its records
 * to raycastPreview. Database copies are handled newest first, so newer images draw first on the
 * image budget.
 */
#include "TALVORN/clipboard/store/ClipboardImporter.h"

#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardText.h"
#include "TALVORN/clipboard/importing/RaycastExportDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUuid>
#include <QXmlStreamReader>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

// Order matters: choosePayload takes the first two entries as text and the third as a link.
// textTypeList puts the names into SQL with quotes around them but escapes nothing, so an entry
// must not contain a single quote.
const QStringList textTypes{QStringLiteral("public.utf8-plain-text"), QStringLiteral("NSStringPboardType"),
                            QStringLiteral("public.url")};
const QString fileMarker = QStringLiteral("public.file-url");
const QStringList imageTypes{QStringLiteral("public.png"), QStringLiteral("public.tiff"), QStringLiteral("public.jpeg")};

QString textTypeList()
{
    QStringList quoted;
    for (const QString& type : textTypes)
        quoted.append(QLatin1Char('\'') + type + QLatin1Char('\''));
    return quoted.join(QStringLiteral(", "));
}

// SQLite can hold a number as integer, real or text in the same column, so all three are read.
// Anything else, and text that isn't a number, gives 0 instead of dropping the copy.
double timeOf(const SQLiteReader::Value& value)
{
    if (const auto* integer = std::get_if<qint64>(&value))
        return double(*integer);
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    if (const auto* text = std::get_if<QString>(&value)) {
        bool ok = false;
        const double parsed = text->trimmed().toDouble(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

std::optional<QString> validIdentifier(const std::optional<QString>& text)
{
    if (text && ClipboardText::isValidBundleIdentifier(*text))
        return text;
    return std::nullopt;
}

// Rows of a Maccy or Clipy bulk statement grouped into copies, in the order their keys first appear.
template <typename Key>
struct Grouped {
    Key key;
    double time = 0;
    std::optional<QString> application;
    ClipboardImporter::Copy copy;
};

// keyOf turns the first column into a key, or rejects the row by returning nothing. From
// typeColumn on, a row must hold the type, its byte size and its value side by side: Maccy passes
// 3 and needs 6 columns, Clipy passes 2 and needs 5. An applicationColumn of -1 means there is
// none.
template <typename Key, typename KeyOf>
QList<Grouped<Key>> group(const QList<SQLiteReader::Row>& rows, KeyOf keyOf, int timeColumn, int applicationColumn,
                          int typeColumn)
{
    QList<Grouped<Key>> copies;
    // Holds positions, not pointers, because copies can move its elements when it grows. Looking
    // up by key also keeps copies with equal times apart when their rows are interleaved.
    QHash<Key, qsizetype> index;
    for (const SQLiteReader::Row& row : rows) {
        if (row.size() < typeColumn + 3)
            continue;
        const std::optional<Key> key = keyOf(row[0]);
        if (!key)
            continue;
        auto found = index.constFind(*key);
        if (found == index.constEnd()) {
            Grouped<Key> copy{*key, timeOf(row[timeColumn]),
                              applicationColumn >= 0 ? SQLiteReader::text(row[applicationColumn]) : std::nullopt, {}};
            found = index.insert(*key, copies.size());
            copies.append(copy);
        }
        Grouped<Key>& copy = copies[*found];
        const auto type = SQLiteReader::text(row[typeColumn]);
        // The first row of a type wins. For Clipy that is the one with the lowest index, the same
        // one clipyImage fetches later.
        if (!type || copy.copy.sizes.contains(*type))
            continue;
        const auto* size = std::get_if<qint64>(&row[typeColumn + 1]);
        // sizes records a type even when its value was not selected; choosePayload relies on this
        // to see file markers and images.
        copy.copy.sizes.insert(*type, size ? *size : 0);
        if (const auto bytes = SQLiteReader::data(row[typeColumn + 2]))
            copy.copy.values.insert(*type, *bytes);
    }
    return copies;
}

struct Budget {
    qint64 remaining;
};

// Takes fetched image bytes within the budget, or counts why not.
void takeImage(const std::optional<QByteArray>& bytes, double date, std::optional<QString> bundleID,
               std::optional<QString> appName, Budget& budget, ClipboardImportPreview& preview)
{
    if (!bytes || bytes->isEmpty()) {
        ++preview.unsupported;
        return;
    }
    // The real length is checked again because the size the caller saw beforehand can differ from
    // what was read. Only an accepted image uses up budget, so a refused one leaves room for the
    // rest.
    if (bytes->size() <= budget.remaining && bytes->size() <= ClipboardImporter::imageByteLimit) {
        preview.items.append({ClipboardRawPayload::image(*bytes), date, std::move(bundleID), std::move(appName)});
        budget.remaining -= bytes->size();
    } else {
        ++preview.unsupported;
    }
}

// Turns grouped copies into items, stopping at copyLimit without counting the rest. offset is
// added to the source's times to make them Unix seconds, and fetch loads one image by key and
// type. An error from fetch ends the whole read and discards the items gathered so far, whereas a
// missing image is merely counted.
template <typename Key, typename Fetch>
std::expected<ClipboardImportPreview, ClipboardImportError>
convert(ClipboardImportSource source, const QList<Grouped<Key>>& copies, double offset, bool readsApplication,
        qint64 budgetStart, Fetch fetch)
{
    ClipboardImportPreview preview{source, {}, 0, 0};
    Budget budget{budgetStart};
    const qsizetype count = std::min<qsizetype>(copies.size(), ClipboardImporter::copyLimit);
    for (qsizetype i = 0; i < count; ++i) {
        const Grouped<Key>& copy = copies[i];
        const double date = ClipboardDate::fromUnix(copy.time + offset);
        const std::optional<QString> bundleID = readsApplication ? validIdentifier(copy.application) : std::nullopt;
        const ClipboardImporter::Choice choice = ClipboardImporter::choosePayload(copy.copy);
        if (const auto* ready = std::get_if<ClipboardRawPayload>(&choice)) {
            preview.items.append({*ready, date, bundleID, std::nullopt});
        } else if (const auto* image = std::get_if<ClipboardImporter::ImageToFetch>(&choice)) {
            // Checked before the fetch, so an image too big for the budget isn't loaded. The loop
            // goes on because a smaller, older image may still fit: with 10 MB left, images of 6,
            // 5 and 3 MB are taken, left behind and taken.
            if (budget.remaining < image->size) {
                ++preview.imagesLeftBehind;
                continue;
            }
            auto fetched = fetch(copy.key, image->type);
            if (!fetched)
                return std::unexpected(fetched.error());
            takeImage(*fetched, date, bundleID, std::nullopt, budget, preview);
        } else {
            ++preview.unsupported;
        }
    }
    return preview;
}

// The database may be a file the user chose: opened without blocking and copied only when fstat says it
// is a regular file, so a FIFO named like a database never hangs the read.
bool copyFile(const QString& from, const QString& to)
{
    const int descriptor = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat facts {};
    if (::fstat(descriptor, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        ::close(descriptor);
        return false;
    }
    QFile source;
    // On success QFile owns the descriptor and closes it; on failure it is still ours to close.
    if (!source.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray chunk;
    while (!(chunk = source.read(1'048'576)).isEmpty())
        if (target.write(chunk) != chunk.size())
            return false;
    // read returns empty bytes both at the end and on an error, so this check tells a full copy
    // from a cut one. Flushing here brings out a late write failure that would otherwise pass
    // unnoticed when the file closes.
    return source.error() == QFileDevice::NoError && target.flush();
}

} // namespace

ClipboardImporter::Choice ClipboardImporter::choosePayload(const Copy& copy)
{
    // A copied file is unusable even when text or an image came with it. The test looks in sizes
    // because the bulk statements don't select the marker's value.
    if (copy.sizes.contains(fileMarker))
        return NothingUsable{};
    // Text wins over a link, and a link over an image, so a copy with both text and a picture
    // comes over as text. Empty text is passed over, which lets a link or image beside it be used.
    const QString textType = copy.values.contains(textTypes[0]) ? textTypes[0] : textTypes[1];
    if (const auto text = copy.values.constFind(textType);
        text != copy.values.constEnd() && !text->isEmpty() && text->size() <= textByteLimit)
        return ClipboardRawPayload::text(*text);
    if (const auto link = copy.values.constFind(textTypes[2]); link != copy.values.constEnd() && !link->isEmpty())
        return ClipboardRawPayload::link(*link);
    for (const QString& type : imageTypes) {
        // Only the size is known here; the bytes come later through fetch. An oversized type is
        // skipped, so a PNG above imageByteLimit can give way to a JPEG within it. A missing type
        // reads as 0 and fails the lower bound.
        const qint64 size = copy.sizes.value(type, 0);
        if (size >= 1 && size <= imageByteLimit)
            return ImageToFetch{type, size};
    }
    return NothingUsable{};
}

// The two layers of the result differ: an error means the query failed and ends the import, while
// an empty optional means there is no such row and costs only this image.
std::expected<std::optional<QByteArray>, ClipboardImportError>
ClipboardImporter::maccyImage(const SQLiteReader& reader, qint64 key, const QString& type)
{
    // Key and type come from the other application's database: bound, never spliced into the text.
    auto rows = reader.query(
        QStringLiteral("SELECT ZVALUE FROM ZHISTORYITEMCONTENT WHERE ZITEM = ?1 AND ZTYPE = ?2 LIMIT 1"), {key, type});
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->isEmpty() || rows->first().isEmpty())
        return std::nullopt;
    return SQLiteReader::data(rows->first().first());
}

std::expected<std::optional<QByteArray>, ClipboardImportError>
ClipboardImporter::clipyImage(const SQLiteReader& reader, const QString& historyID, const QString& type)
{
    // Lowest index first, to match the row whose size group recorded. The column name is quoted
    // because INDEX is an SQL keyword.
    auto rows = reader.query(QStringLiteral("SELECT data FROM pasteboardHistoryAssets WHERE pasteboardHistoryID = ?1 "
                                            "AND pasteboardType = ?2 ORDER BY \"index\" LIMIT 1"),
                             {historyID, type});
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->isEmpty() || rows->first().isEmpty())
        return std::nullopt;
    return SQLiteReader::data(rows->first().first());
}

std::expected<ClipboardImportPreview, ClipboardImportError> ClipboardImporter::readMaccy(const SQLiteReader& reader,
                                                                                         qint64 budget)
{
    // A schema without these columns is reported as an unknown format here instead of surfacing as
    // a failed query.
    if (!reader.hasColumns(QStringLiteral("ZHISTORYITEM"),
                           {QStringLiteral("Z_PK"), QStringLiteral("ZLASTCOPIEDAT"), QStringLiteral("ZAPPLICATION")})
        || !reader.hasColumns(QStringLiteral("ZHISTORYITEMCONTENT"),
                              {QStringLiteral("ZITEM"), QStringLiteral("ZTYPE"), QStringLiteral("ZVALUE")}))
        return std::unexpected(ClipboardImportError::unknownFormat(reader.app()));
    // Fetches text values but only the byte lengths of images, which keeps large blobs out of
    // memory until convert asks for them. The cast matters because length counts characters in
    // text but bytes in a blob: é is 1 as text and 2 as UTF-8 bytes. rowLimit caps content rows,
    // not copies; convert applies the copy limit.
    const QString statement =
        QStringLiteral("SELECT i.Z_PK, i.ZLASTCOPIEDAT, i.ZAPPLICATION, c.ZTYPE, length(CAST(c.ZVALUE AS BLOB)),\n"
                       "       CASE WHEN c.ZTYPE IN (%1) AND length(CAST(c.ZVALUE AS BLOB)) <= %2 THEN c.ZVALUE END\n"
                       "FROM ZHISTORYITEM i JOIN ZHISTORYITEMCONTENT c ON c.ZITEM = i.Z_PK\n"
                       "ORDER BY i.ZLASTCOPIEDAT DESC LIMIT %3")
            .arg(textTypeList())
            .arg(textByteLimit)
            .arg(rowLimit);
    auto rows = reader.query(statement);
    if (!rows)
        return std::unexpected(rows.error());
    // The numbers passed last are the columns of time, application and type in the SELECT above
    // and must change with it.
    const auto copies = group<qint64>(
        *rows,
        [](const SQLiteReader::Value& value) -> std::optional<qint64> {
            if (const auto* key = std::get_if<qint64>(&value))
                return *key;
            return std::nullopt;
        },
        1, 2, 3);
    return convert(ClipboardImportSource::maccy, copies, referenceOffset, true, budget,
                   [&](qint64 key, const QString& type) { return maccyImage(reader, key, type); });
}

std::expected<ClipboardImportPreview, ClipboardImportError> ClipboardImporter::readClipy(const SQLiteReader& reader,
                                                                                         qint64 budget)
{
    if (!reader.hasColumns(QStringLiteral("pasteboardHistories"), {QStringLiteral("id"), QStringLiteral("updateAt")})
        || !reader.hasColumns(QStringLiteral("pasteboardHistoryAssets"),
                              {QStringLiteral("pasteboardHistoryID"), QStringLiteral("pasteboardType"),
                               QStringLiteral("data")}))
        return std::unexpected(ClipboardImportError::unknownFormat(reader.app()));
    // Has no application column, so the type and what follows it sit one place further left than
    // in the Maccy statement. Sorting by index as well settles which asset of a type group keeps.
    const QString statement =
        QStringLiteral("SELECT h.id, h.updateAt, a.pasteboardType, length(CAST(a.data AS BLOB)),\n"
                       "       CASE WHEN a.pasteboardType IN (%1) AND length(CAST(a.data AS BLOB)) <= %2 THEN a.data END\n"
                       "FROM pasteboardHistories h JOIN pasteboardHistoryAssets a ON a.pasteboardHistoryID = h.id\n"
                       "ORDER BY h.updateAt DESC, a.\"index\" LIMIT %3")
            .arg(textTypeList())
            .arg(textByteLimit)
            .arg(rowLimit);
    auto rows = reader.query(statement);
    if (!rows)
        return std::unexpected(rows.error());
    const auto copies = group<QString>(*rows, [](const SQLiteReader::Value& value) { return SQLiteReader::text(value); },
                                       1, -1, 2);
    return convert(ClipboardImportSource::clipy, copies, 0, false, budget,
                   [&](const QString& key, const QString& type) { return clipyImage(reader, key, type); });
}

// Scans an application bundle's Info.plist as XML. A property list in binary form ends in a parse
// error and so yields no identifier, as does a missing file or one over 1,048,576 bytes.
QString ClipboardImporter::bundleIdentifier(const QString& path)
{
    QFile plist(path + QStringLiteral("/Contents/Info.plist"));
    if (!plist.open(QIODevice::ReadOnly) || plist.size() > 1'048'576)
        return {};
    QXmlStreamReader xml(&plist);
    // True only straight after the wanted key, so the string taken is that key's own value. An
    // element of another kind in between clears it.
    bool next = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("key"))
            next = xml.readElementText() == QLatin1String("CFBundleIdentifier");
        else if (next && xml.name() == QLatin1String("string"))
            return xml.readElementText();
        else
            next = false;
    }
    return {};
}

std::expected<ClipboardImportPreview, ClipboardImportError>
ClipboardImporter::readAlfred(const SQLiteReader& reader, const QString& imageFolder, qint64 budgetStart)
{
    if (!reader.hasColumns(QStringLiteral("clipboard"), {QStringLiteral("item"), QStringLiteral("ts"), QStringLiteral("app"),
                                                         QStringLiteral("apppath"), QStringLiteral("dataType")}))
        return std::unexpected(ClipboardImportError::unknownFormat(reader.app()));
    // One row is one copy here, so copyLimit can go straight into the statement. The row indexes
    // below follow this column order, in which apppath comes last.
    auto rows = reader.query(QStringLiteral("SELECT item, ts, app, dataType, apppath FROM clipboard ORDER BY ts DESC LIMIT %1")
                                 .arg(copyLimit));
    if (!rows)
        return std::unexpected(rows.error());
    ClipboardImportPreview preview{ClipboardImportSource::alfred, {}, 0, 0};
    Budget budget{budgetStart};
    // Remembers the answer for each application path, failed lookups included, so a bundle's
    // property list is read once however many copies came from it.
    QHash<QString, QString> identifiers;
    for (const SQLiteReader::Row& row : *rows) {
        if (row.size() < 5)
            continue;
        const double date = ClipboardDate::fromUnix(timeOf(row[1]) + referenceOffset);
        const std::optional<QString> appName = SQLiteReader::text(row[2]);
        std::optional<QString> bundleID;
        if (const auto appPath = SQLiteReader::text(row[4]); appPath && appPath->endsWith(QLatin1String(".app"))) {
            auto found = identifiers.constFind(*appPath);
            if (found == identifiers.constEnd())
                found = identifiers.insert(*appPath, bundleIdentifier(*appPath));
            bundleID = validIdentifier(*found);
        }
        // dataType may arrive as integer, real or text, and fractions are cut off: the text 1.0
        // gives 1. The 9.2e18 bound lies just under the largest qint64, about 9.22e18, because
        // converting a double outside that range is undefined. Without a usable number kind stays
        // empty, which equals neither 0 nor 1 below.
        std::optional<qint64> kind;
        if (const auto* integer = std::get_if<qint64>(&row[3]))
            kind = *integer;
        else if (const auto* real = std::get_if<double>(&row[3]); real && std::isfinite(*real) && std::abs(*real) < 9.2e18)
            kind = qint64(std::trunc(*real));
        else if (const auto* text = std::get_if<QString>(&row[3])) {
            bool ok = false;
            const double parsed = text->trimmed().toDouble(&ok);
            if (ok && std::isfinite(parsed) && std::abs(parsed) < 9.2e18)
                kind = qint64(std::trunc(parsed));
        }
        const std::optional<QString> item = SQLiteReader::text(row[0]);
        if (kind == 0 && item && !ClipboardText::isBlank(*item) && ClipboardText::utf8Length(*item) <= textByteLimit) {
            preview.items.append({ClipboardRawPayload::text(item->toUtf8()), date, bundleID, appName});
        } else if (kind == 1 && item && !item->contains(QLatin1Char('/')) && !item->startsWith(QLatin1Char('.'))) {
            // item is a file name in imageFolder. The condition above turns away names with a
            // slash or a leading dot, so neither .. nor a longer path is looked up.
            struct stat status {};
            const QByteArray file = QFile::encodeName(imageFolder + QLatin1Char('/') + *item);
            // Size is judged before opening: too large for any single image is unsupported, while
            // within that limit but over the remaining budget is left behind.
            if (::stat(file.constData(), &status) != 0 || status.st_size < 1 || status.st_size > imageByteLimit) {
                ++preview.unsupported;
            } else if (status.st_size > budget.remaining) {
                ++preview.imagesLeftBehind;
            } else {
                QFile image(QFile::decodeName(file));
                std::optional<QByteArray> bytes;
                // One byte past the limit is requested so that a file that grew since stat shows
                // up as too long in takeImage instead of being cut to a seemingly complete image.
                if (image.open(QIODevice::ReadOnly))
                    bytes = image.read(imageByteLimit + 1);
                // A read that failed partway may have returned some bytes; without them takeImage
                // counts the image as unsupported.
                if (image.error() != QFileDevice::NoError)
                    bytes.reset();
                takeImage(bytes, date, bundleID, appName, budget, preview);
            }
        } else {
            ++preview.unsupported;
        }
    }
    return preview;
}

std::expected<ClipboardImportPreview, ClipboardImportError>
ClipboardImporter::readDatabase(ClipboardImportSource source, const QString& databasePath, const QString& temporaryFolder)
{
    const QString app = ClipboardImportSources::displayName(source);
    const QString folder = temporaryFolder + QStringLiteral("/TALVORN-import-")
                           + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The mode applies from creation, and mkdir fails if the name exists, so the folder is new and
    // open only to its owner.
    if (!QDir().mkpath(temporaryFolder) || ::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        return std::unexpected(ClipboardImportError::unreadable(app));
    // Runs as a lambda so that each return inside it still reaches the folder's removal below,
    // after the reader has gone out of scope.
    const auto outcome = [&]() -> std::expected<ClipboardImportPreview, ClipboardImportError> {
        const QString copy = folder + QLatin1Char('/') + QFileInfo(databasePath).fileName();
        // SQLite may keep recent changes in the -wal file until they are merged, so the side files
        // are copied too, under names that match the copy. One that doesn't exist is skipped.
        const QStringList suffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};
        for (const QString& suffix : suffixes)
            if (QFileInfo::exists(databasePath + suffix) && !copyFile(databasePath + suffix, copy + suffix))
                return std::unexpected(ClipboardImportError::unreadable(app));
        auto reader = SQLiteReader::open(copy, app);
        if (!reader)
            return std::unexpected(reader.error());
        switch (source) {
        case ClipboardImportSource::maccy:
            return readMaccy(**reader, imageBudget);
        case ClipboardImportSource::clipy:
            return readClipy(**reader, imageBudget);
        case ClipboardImportSource::alfred:
            // Images are read from the folder beside the original database, since only the
            // database files were copied.
            return readAlfred(**reader, QFileInfo(databasePath).absolutePath() + QStringLiteral("/clipboard.alfdb.data"),
                              imageBudget);
        case ClipboardImportSource::raycast:
            break;
        }
        return std::unexpected(ClipboardImportError::unknownFormat(QStringLiteral("Raycast")));
    }();
    QDir(folder).removeRecursively();
    return outcome;
}

// Raycast has no listed locations, so asking for it here gives notFound; its export goes through
// previewRaycastExport.
std::expected<ClipboardImportPreview, ClipboardImportError>
ClipboardImporter::preview(ClipboardImportSource source, const QString& home, const QString& temporaryFolder)
{
    const auto location = ClipboardImportSources::firstExistingLocation(source, home);
    if (!location)
        return std::unexpected(ClipboardImportError::notFound(ClipboardImportSources::displayName(source)));
    return readDatabase(source, *location, temporaryFolder);
}

ClipboardImportPreview ClipboardImporter::raycastPreview(const QList<RaycastExportRecord>& records, double now)
{
    ClipboardImportPreview preview{ClipboardImportSource::raycast, {}, 0, 0};
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i >= copyLimit) {
            ++preview.unsupported;
            continue;
        }
        const RaycastExportRecord& record = records[i];
        // A record without a date gets one second less for each place in the list, which keeps the
        // export's order: undated records 0, 1 and 2 get now, now - 1 and now - 2.
        const double date = record.date ? ClipboardDate::fromDateTime(*record.date) : now - double(i);
        if (ClipboardText::isBlank(record.text) || ClipboardText::utf8Length(record.text) > textByteLimit) {
            ++preview.unsupported;
            continue;
        }
        const QString category = record.category.toLower();
        const QByteArray bytes = record.text.toUtf8();
        // Colours and records without a category come over as text; a category not named here is
        // unsupported even though the record carries text.
        if (category.isEmpty() || category == QLatin1String("text") || category == QLatin1String("color")
            || category == QLatin1String("colour"))
            preview.items.append({ClipboardRawPayload::text(bytes), date, std::nullopt, std::nullopt});
        else if (category == QLatin1String("link") || category == QLatin1String("url"))
            preview.items.append({ClipboardRawPayload::link(bytes), date, std::nullopt, std::nullopt});
        else
            ++preview.unsupported;
    }
    return preview;
}

std::expected<ClipboardImportPreview, ClipboardImportError>
ClipboardImporter::previewRaycastExport(const QString& exportPath, const QString& passphrase,
                                        const RaycastExportDecoding& reader, double now)
{
    const QString app = QStringLiteral("Raycast");
    const auto damaged = [] {
        return std::unexpected(ClipboardImportError::passedOn(RaycastExportFailure::of(RaycastExportFailure::Kind::corrupt).message));
    };
    // A file the user chose: opened without blocking and read only when it is a regular file, so a
    // FIFO named .rayconfig cannot hang the read.
    const int fd = ::open(QFile::encodeName(exportPath).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (fd < 0)
        return std::unexpected(ClipboardImportError::unreadable(app));
    QFile file;
    // file.open comes last in this chain, so when any part fails the descriptor hasn't been handed
    // over and is closed here once.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || !file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::unexpected(ClipboardImportError::unreadable(app));
    }
    // Larger than any export the importer takes: refused before a byte is read.
    if (status.st_size > exportByteLimit)
        return damaged();
    // Read into memory, never mapped: a file cut short while it is read gives fewer bytes than it had
    // (a mapping would fault on the missing pages and take the application down).
    const QByteArray bytes = file.read(qint64(status.st_size) + 1);
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(ClipboardImportError::unreadable(app));
    // The read asked for one byte more than fstat reported, so a change in either direction shows:
    // for 1,000 bytes, a file that grew gives 1,001 and one cut to 900 gives 900.
    if (bytes.size() != status.st_size)
        return damaged();

    // The leading bytes choose the decoder: RAYC for a sealed export, the two gzip bytes for a
    // compressed one, and anything else is taken as plain. The file's name plays no part.
    std::expected<QByteArray, RaycastExportFailure> decoded;
    if (bytes.startsWith("RAYC"))
        decoded = reader.decodeSealed(bytes, passphrase);
    else if (bytes.startsWith("\x1f\x8b"))
        decoded = reader.decodeCompressed(bytes, passphrase);
    else
        decoded = reader.decodePlain(bytes, passphrase);
    if (!decoded)
        return std::unexpected(ClipboardImportError::passedOn(decoded.error().message));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(ClipboardImportError::passedOn(
            RaycastExportFailure::of(RaycastExportFailure::Kind::corrupt).message));
    const QJsonValue parsed = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const QList<RaycastExportRecord> records = reader.clipboardRecords(parsed);
    // An export without clipboard records is a failure of its own, not a preview with nothing in
    // it.
    if (records.isEmpty())
        return std::unexpected(ClipboardImportError::noClipboard());
    return raycastPreview(records, now);
}

} // namespace talvorn
