/*
 * Checks that clipboard histories of other applications are turned into an import preview: which
 * payload is chosen for a copy, how dates and application ids are read, and what is counted as
 * left out. The tests build small SQLite databases or export files under a temporary home folder
 * and read them either directly or through the private copy that preview() makes. Fake export
 * readers stand in for the decoding of Raycast files, so only the importer's handling around it is
 * tested. The last tests check the wording and counts shown to the user.
 */
#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardImporter.h"
#include "TALVORN/clipboard/importing/RaycastExportDecoding.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Kind = ClipboardImportError::Kind;

// A database made for one test, written through its own connection.
class Database final {
public:
    // Creates the folders above the file as well, since each source keeps its database deep below
    // the home folder.
    explicit Database(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        sqlite3_open(QFile::encodeName(path).constData(), &m_handle);
    }
    // Closing matters for the tests: it ends the writing connection, and with it a write-ahead log
    // that is still open.
    ~Database() { sqlite3_close(m_handle); }
    void run(const char* sql) const { ASSERT_EQ(sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // Inserts one row; values are integers, doubles, texts or blobs.
    void insert(const char* sql, const QList<QVariant>& values) const
    {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        // Bound by the type that the QVariant holds, so a test chooses the SQLite type through the
        // C++ type of its value: 0.0 is stored as a double and 0 as an integer.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& value = values[i];
            if (value.typeId() == QMetaType::QByteArray) {
                const QByteArray bytes = value.toByteArray();
                // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the
                // byte array is gone before the statement runs. Parameters are numbered from 1,
                // hence i + 1.
                sqlite3_bind_blob(statement, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            } else if (value.typeId() == QMetaType::QString) {
                const QByteArray text = value.toString().toUtf8();
                sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else if (value.typeId() == QMetaType::Double) {
                sqlite3_bind_double(statement, i + 1, value.toDouble());
            } else {
                sqlite3_bind_int64(statement, i + 1, value.toLongLong());
            }
        }
        // The row is inserted by this step; the calls before only prepared it.
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }

private:
    sqlite3* m_handle = nullptr;
};

// Gives each test a home folder of its own in which the sources are laid out, and a second folder
// for the importer's private copies.
class ClipboardImporterTest : public ::testing::Test {
protected:
    QString home = temporaryFolder();
    // Kept apart from home, so that a test can demand that it is empty after an import.
    QString temporary = temporaryFolder();

    QString maccyPath() const { return home + QStringLiteral("/Library/Application Support/Maccy/Storage.sqlite"); }
    // Returns the open connection and not just a path, because some tests need it to stay open
    // while the history is read.
    std::unique_ptr<Database> maccy() const
    {
        auto database = std::make_unique<Database>(maccyPath());
        database->run("CREATE TABLE ZHISTORYITEM (Z_PK INTEGER PRIMARY KEY, ZLASTCOPIEDAT REAL, ZAPPLICATION TEXT);"
                      "CREATE TABLE ZHISTORYITEMCONTENT (Z_PK INTEGER PRIMARY KEY, ZITEM INTEGER, ZTYPE TEXT, ZVALUE BLOB);");
        return database;
    }
    // Writes one copy as Maccy splits it: a row for the item and a row for each type of content,
    // joined through ZITEM.
    static void addMaccyCopy(const Database& database, qint64 key, double time, const QString& app,
                             const QList<std::pair<QString, QByteArray>>& contents)
    {
        database.insert("INSERT INTO ZHISTORYITEM VALUES (?, ?, ?)", {key, time, app});
        for (const auto& [type, value] : contents)
            database.insert("INSERT INTO ZHISTORYITEMCONTENT (ZITEM, ZTYPE, ZVALUE) VALUES (?, ?, ?)", {key, type, value});
    }
    // Opens the database in place, without the private copy, and lets a test pass a small image
    // budget.
    std::expected<ClipboardImportPreview, ClipboardImportError> readMaccy(qint64 budget = ClipboardImporter::imageBudget)
    {
        auto reader = SQLiteReader::open(maccyPath(), QStringLiteral("Maccy"));
        EXPECT_TRUE(reader);
        return ClipboardImporter::readMaccy(**reader, budget);
    }
    // Takes the whole way through preview(). The check for an empty folder runs whether the import
    // succeeded or failed, so every test that uses this also covers the cleanup.
    std::expected<ClipboardImportPreview, ClipboardImportError> readThroughCopy(ClipboardImportSource source)
    {
        auto read = ClipboardImporter::preview(source, home, temporary);
        EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList())
            << "the private copy is removed";
        return read;
    }
};

// Gives the bytes of whichever payload the item holds, and an empty array for a kind that has no
// bytes member.
QByteArray rawBytes(const ClipboardImportItem& item)
{
    return std::visit([](const auto& value) {
        // Checked at compile time for each alternative, so the visitor compiles for kinds without
        // that member too.
        if constexpr (requires { value.bytes; })
            return value.bytes;
        else
            return QByteArray();
    }, item.raw.value);
}

TEST_F(ClipboardImporterTest, SourcesAreFoundWhereEachKeepsItsHistory)
{
    // Raw values are matched by case: "Maccy" is not a source, while "clipy" is.
    EXPECT_EQ(ClipboardImportSources::fromRawValue(QStringLiteral("Maccy")), std::nullopt);
    EXPECT_EQ(ClipboardImportSources::fromRawValue(QStringLiteral("clipy")), ClipboardImportSource::clipy);
    EXPECT_EQ(ClipboardImportSources::firstExistingLocation(ClipboardImportSource::raycast, home), std::nullopt);
    EXPECT_EQ(readThroughCopy(ClipboardImportSource::clipy).error().message,
              QStringLiteral("No Clipy history was found on this computer."));

    const QList<QString> maccy = ClipboardImportSources::locations(ClipboardImportSource::maccy, home);
    QDir().mkpath(maccy[1]); // a folder counts: only existence is asked
    // Only the second location exists at this point, so the search has to go past the missing
    // first one.
    EXPECT_EQ(ClipboardImportSources::firstExistingLocation(ClipboardImportSource::maccy, home), maccy[1]);
    QDir().mkpath(maccy[0]);
    EXPECT_EQ(ClipboardImportSources::firstExistingLocation(ClipboardImportSource::maccy, home), maccy[0])
        << "the sandbox container comes first";
}

TEST_F(ClipboardImporterTest, MaccyCopiesChooseTheirPayload)
{
    auto database = maccy();
    const QByteArray png10(10, 'p');
    // A file reference rules the copy out even though it carries plain text too.
    addMaccyCopy(*database, 1, 600, QStringLiteral("com.apple.Safari"),
                 {{QStringLiteral("public.file-url"), "file:///x"}, {QStringLiteral("public.utf8-plain-text"), "x"}});
    // 65,536 bytes is the longest text still taken; its application name is not a valid id and is
    // dropped without dropping the copy.
    addMaccyCopy(*database, 2, 500, QStringLiteral("not an id"), {{QStringLiteral("public.utf8-plain-text"), QByteArray(65'536, 't')}});
    // One byte more is too long, so the copy falls back to its PNG. The next copy has the same
    // text but nothing to fall back to.
    addMaccyCopy(*database, 3, 400, QString(),
                 {{QStringLiteral("public.utf8-plain-text"), QByteArray(65'537, 't')}, {QStringLiteral("public.png"), png10}});
    addMaccyCopy(*database, 4, 300, QString(), {{QStringLiteral("public.utf8-plain-text"), QByteArray(65'537, 't')}});
    // Three types compete: the plain text is empty, and the link is preferred to the legacy text.
    addMaccyCopy(*database, 5, 200, QString(),
                 {{QStringLiteral("public.utf8-plain-text"), QByteArray()}, {QStringLiteral("NSStringPboardType"), "legacy"},
                  {QStringLiteral("public.url"), "https://example.com"}});
    // An empty PNG counts as absent, so the JPEG is taken.
    addMaccyCopy(*database, 6, 100, QString(), {{QStringLiteral("public.png"), QByteArray()}, {QStringLiteral("public.jpeg"), QByteArray(100, 'j')}});
    addMaccyCopy(*database, 7, 0, QStringLiteral("org.gnome.Terminal"), {{QStringLiteral("NSStringPboardType"), "old"}});

    const auto preview = readMaccy();
    ASSERT_OK(preview);
    // Seven copies went in. Copies 1 and 4 are unsupported, and 2, 3, 5, 6 and 7 follow in this
    // order, newest first.
    ASSERT_EQ(preview->items.size(), 5);
    EXPECT_EQ(preview->unsupported, 2);
    EXPECT_EQ(rawBytes(preview->items[0]).size(), 65'536);
    EXPECT_EQ(preview->items[0].bundleID, std::nullopt);
    EXPECT_EQ(rawBytes(preview->items[1]), png10);
    EXPECT_TRUE(std::holds_alternative<ClipboardRawPayload::Link>(preview->items[2].raw.value))
        << "empty plain text does not fall back to the legacy type";
    EXPECT_EQ(rawBytes(preview->items[3]), QByteArray(100, 'j'));
    EXPECT_EQ(rawBytes(preview->items[4]), QByteArray("old"));
    EXPECT_EQ(preview->items[4].bundleID, QStringLiteral("org.gnome.Terminal"));
    // A stored time of 0 is the start of 2001, which is 978,307,200 seconds after 1970.
    EXPECT_EQ(ClipboardDate::toUnix(preview->items[4].date), 978'307'200.0) << "Maccy counts from 2001";
}

TEST_F(ClipboardImporterTest, ImagesTakeTheBudgetNewestFirst)
{
    // The budget rule at a small scale: 64 units, images of 16, 16, 16, 15 and 16, then 1.
    auto database = maccy();
    // The first four add up to 63. The next 16 would make 79 and is left behind, but the last
    // image of one byte still fits and fills the 64. A picture that does not fit therefore does
    // not end the search.
    const int sizes[] = {16, 16, 16, 15, 16, 1};
    for (int i = 0; i < 6; ++i)
        addMaccyCopy(*database, i + 1, 100 - i, QString(), {{QStringLiteral("public.png"), QByteArray(sizes[i], char('a' + i))}});
    // The budget is passed in so that the rule can be tested with a few bytes.
    const auto preview = readMaccy(64);
    ASSERT_OK(preview);
    ASSERT_EQ(preview->items.size(), 5);
    EXPECT_EQ(preview->imagesLeftBehind, 1);
    EXPECT_EQ(rawBytes(preview->items.last()), QByteArray(1, 'f'));
}

TEST_F(ClipboardImporterTest, AtMostFiveThousandCopiesAreRead)
{
    auto database = maccy();
    // One transaction for all rows; otherwise each insert would be committed on its own and slow
    // the test down.
    database->run("BEGIN");
    // Times fall as i grows, so the row with i = 5,000 is the oldest and the one that is cut off.
    for (int i = 0; i < 5'001; ++i)
        addMaccyCopy(*database, i + 1, 10'000 - i, QString(), {{QStringLiteral("public.utf8-plain-text"), QByteArray::number(i)}});
    database->run("COMMIT");
    const auto preview = readMaccy();
    ASSERT_OK(preview);
    EXPECT_EQ(preview->items.size(), 5'000);
    EXPECT_EQ(preview->unsupported, 0) << "the oldest is neither taken nor counted";
    EXPECT_EQ(rawBytes(preview->items.last()), QByteArray("4999"));
}

TEST_F(ClipboardImporterTest, RecentWritesStillInTheWriteAheadLogAreSeen)
{
    auto database = maccy();
    // With automatic checkpoints off, the new row stays in the -wal file and does not reach the
    // main file. The connection has to stay open as well, because closing the last one would
    // normally write the log back and delete it.
    database->run("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    addMaccyCopy(*database, 1, 100, QString(), {{QStringLiteral("public.utf8-plain-text"), "in the log"}});
    // Makes sure that the test really covers the log; without this file it would pass for the
    // wrong reason.
    ASSERT_TRUE(QFileInfo::exists(maccyPath() + QStringLiteral("-wal")));
    // Finds the row only if the log is taken along with the database when the private copy is
    // made.
    const auto preview = readThroughCopy(ClipboardImportSource::maccy);
    ASSERT_OK(preview);
    ASSERT_EQ(preview->items.size(), 1);
    EXPECT_EQ(rawBytes(preview->items[0]), QByteArray("in the log"));
}

TEST_F(ClipboardImporterTest, ADatabaseOfAnotherLayoutIsAnUnknownFormat)
{
    // The right table name but without the expected columns. The temporary object closes the
    // database at the end of the statement, before it is read.
    Database(maccyPath()).run("CREATE TABLE ZHISTORYITEM (Z_PK INTEGER PRIMARY KEY)");
    EXPECT_EQ(readThroughCopy(ClipboardImportSource::maccy).error().kind, Kind::unknownFormat);
    QFile garbage(home + QStringLiteral("/Library/Application Support/com.clipy-app.Clipy/sqlite.db"));
    QDir().mkpath(QFileInfo(garbage).absolutePath());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // No SQLite header at all, so the failure comes from the file's content and not from a missing
    // column.
    garbage.write(QByteArray(4'096, 'g'));
    garbage.close();
    const auto read = readThroughCopy(ClipboardImportSource::clipy);
    ASSERT_FALSE(read);
    // Only says what the error must not be: the file is there, so it cannot be reported as not
    // found.
    EXPECT_NE(read.error().kind, Kind::notFound);
}

TEST_F(ClipboardImporterTest, ClipyKeysAreBoundNotSpliced)
{
    const QString path = home + QStringLiteral("/Library/Application Support/com.clipy-app.Clipy/sqlite.db");
    {
        // The inner block closes the connection before the import reads the file.
        Database database(path);
        database.run("CREATE TABLE pasteboardHistories (id TEXT, updateAt REAL);"
                     "CREATE TABLE pasteboardHistoryAssets (pasteboardHistoryID TEXT, pasteboardType TEXT, data BLOB, \"index\" INTEGER);");
        // The key contains a quote and SQL text. Put into a query as text it would end the string
        // early; bound as a value it is compared as it stands and finds its asset.
        database.insert("INSERT INTO pasteboardHistories VALUES (?, ?)", {QStringLiteral("it's'); DROP TABLE x; --"), 0.0});
        database.insert("INSERT INTO pasteboardHistoryAssets VALUES (?, ?, ?, 0)",
                        {QStringLiteral("it's'); DROP TABLE x; --"), QStringLiteral("public.tiff"), QByteArray(20, 't')});
    }
    const auto preview = readThroughCopy(ClipboardImportSource::clipy);
    ASSERT_OK(preview);
    ASSERT_EQ(preview->items.size(), 1);
    EXPECT_EQ(rawBytes(preview->items[0]), QByteArray(20, 't'));
    // The stored 0.0 becomes Unix time 0, unlike Maccy's zero, which lies in 2001.
    EXPECT_EQ(ClipboardDate::toUnix(preview->items[0].date), 0.0) << "Clipy counts from 1970";
}

TEST_F(ClipboardImporterTest, AlfredTextsImagesAndApplications)
{
    const QString path = home + QStringLiteral("/Library/Application Support/Alfred/Databases/clipboard.alfdb");
    const QString images = home + QStringLiteral("/Library/Application Support/Alfred/Databases/clipboard.alfdb.data");
    // A made-up application bundle. The importer can learn the application's id only from its
    // Info.plist, since the database stores just a name and a path.
    const QString bundle = home + QStringLiteral("/Apps/Editor.app");
    QDir().mkpath(images);
    QDir().mkpath(bundle + QStringLiteral("/Contents"));
    QFile plist(bundle + QStringLiteral("/Contents/Info.plist"));
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    plist.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleName</key><string>Editor</string>"
                "<key>CFBundleIdentifier</key><string>com.example.editor</string></dict></plist>");
    plist.close();
    // Alfred's table holds just the file name of an image; the bytes lie in the folder named after
    // the database with .data added.
    QFile image(images + QStringLiteral("/shot.png"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(30, 'i'));
    image.close();
    {
        Database database(path);
        database.run("CREATE TABLE clipboard (item TEXT, ts REAL, app TEXT, apppath TEXT, dataType INTEGER)");
        database.insert("INSERT INTO clipboard VALUES (?, ?, ?, ?, ?)", {QStringLiteral("hello"), 50.0, QStringLiteral("Editor"), bundle, 0});
        // A kind of 1 means that item names an image file in the data folder.
        database.insert("INSERT INTO clipboard VALUES (?, ?, ?, ?, ?)", {QStringLiteral("shot.png"), 40.0, QStringLiteral("Editor"), bundle, 1});
        // This row and the three after it are the ones left out: a name with a path in it, a
        // hidden name, a text of spaces only, and a kind that is neither text nor image.
        database.insert("INSERT INTO clipboard VALUES (?, ?, ?, ?, ?)", {QStringLiteral("../shot.png"), 30.0, QString(), QStringLiteral("/bin/sh"), 1});
        database.insert("INSERT INTO clipboard VALUES (?, ?, ?, ?, ?)", {QStringLiteral(".hidden"), 20.0, QString(), QString(), 1});
        database.insert("INSERT INTO clipboard VALUES (?, ?, ?, ?, ?)", {QStringLiteral("   "), 10.0, QString(), QString(), 0});
        database.insert("INSERT INTO clipboard VALUES (?, ?, ?, ?, ?)", {QStringLiteral("file"), 5.0, QString(), QString(), 2});
        // SQLite keeps 0.9 as a real number even in an INTEGER column, because converting it would
        // lose the fraction. Reading it as an integer gives 0, which is the kind for text.
        database.insert("INSERT INTO clipboard VALUES (?, ?, ?, ?, ?)", {QStringLiteral("real kind"), 1.0, QString(), QStringLiteral("/x/Gone.app"), 0.9});
    }
    const auto preview = readThroughCopy(ClipboardImportSource::alfred);
    ASSERT_OK(preview);
    ASSERT_EQ(preview->items.size(), 3);
    // Counts the four rows that gave no item; together with the three items they make up the seven
    // inserted.
    EXPECT_EQ(preview->unsupported, 4);
    EXPECT_EQ(rawBytes(preview->items[0]), QByteArray("hello"));
    EXPECT_EQ(preview->items[0].bundleID, QStringLiteral("com.example.editor"));
    EXPECT_EQ(preview->items[0].appName, QStringLiteral("Editor"));
    EXPECT_EQ(rawBytes(preview->items[1]), QByteArray(30, 'i'));
    EXPECT_EQ(rawBytes(preview->items[2]), QByteArray("real kind")) << "a kind of 0.9 is truncated to text";
    // The application at that path does not exist, so there is no id to read, and the copy is kept
    // without one.
    EXPECT_EQ(preview->items[2].bundleID, std::nullopt);
}

// Replaces the decoding with fixed answers: the JSON is set by the test, and the only thing
// checked is the passphrase.
class FakeRaycastReader final : public RaycastExportDecoding {
public:
    std::expected<QByteArray, RaycastExportFailure> decodeSealed(const QByteArray&, const QString& passphrase) const override
    {
        if (passphrase != QLatin1String("right"))
            return std::unexpected(RaycastExportFailure::of(RaycastExportFailure::Kind::passphrase));
        return json;
    }
    // This way and the plain one below fail with errors of their own, so the import succeeds only
    // if the importer picks decodeSealed for a file that starts with RAYC.
    std::expected<QByteArray, RaycastExportFailure> decodeCompressed(const QByteArray&, const QString&) const override
    {
        return std::unexpected(RaycastExportFailure::of(RaycastExportFailure::Kind::corrupt));
    }
    std::expected<QByteArray, RaycastExportFailure> decodePlain(const QByteArray&, const QString&) const override
    {
        return std::unexpected(RaycastExportFailure::of(RaycastExportFailure::Kind::notRaycast));
    }
    QList<RaycastExportRecord> clipboardRecords(const QJsonValue& parsed) const override
    {
        QList<RaycastExportRecord> records;
        // Yields one text record without a date per string in the array; a missing array gives no
        // records.
        for (const QJsonValue& value : parsed.toObject().value(QStringLiteral("clipboard")).toArray())
            records.append({value.toString(), QStringLiteral("text"), std::nullopt});
        return records;
    }
    // Public so that a test can change what the next import decodes.
    QByteArray json = R"({"clipboard":["one","two"]})";
};

TEST_F(ClipboardImporterTest, RaycastExportsOpenThroughTheExportReader)
{
    const QString file = home + QStringLiteral("/export.rayconfig");
    QFile exported(file);
    ASSERT_TRUE(exported.open(QIODevice::WriteOnly));
    exported.write("RAYC and more");
    exported.close();
    FakeRaycastReader reader;
    const double now = 700'000'000;
    const auto preview = ClipboardImporter::previewRaycastExport(file, QStringLiteral("right"), reader, now);
    ASSERT_OK(preview);
    ASSERT_EQ(preview->items.size(), 2);
    // Records without a date are spread one second apart, going back from now, which keeps their
    // order.
    EXPECT_EQ(preview->items[1].date, now - 1);
    EXPECT_EQ(ClipboardImporter::previewRaycastExport(file, QStringLiteral("wrong"), reader, now).error().message,
              RaycastExportFailure::of(RaycastExportFailure::Kind::passphrase).message);
    // Decoding succeeds but no records come out, which is reported as an export without clipboard
    // history.
    reader.json = "{\"clipboard\":[]}";
    EXPECT_EQ(ClipboardImporter::previewRaycastExport(file, QStringLiteral("right"), reader, now).error().kind, Kind::noClipboard);
    // The reader returns bytes that are not JSON, and the user gets the same message as for a
    // damaged file.
    reader.json = "not json";
    EXPECT_EQ(ClipboardImporter::previewRaycastExport(file, QStringLiteral("right"), reader, now).error().message,
              RaycastExportFailure::of(RaycastExportFailure::Kind::corrupt).message);
    EXPECT_EQ(ClipboardImporter::previewRaycastExport(home, QStringLiteral("right"), reader, now).error().kind,
              Kind::unreadable) << "a folder is no export";
}

// What the user picks is read only when it is a regular file within the importer's limit: a pipe, a
// device or a link never hangs the read, and a huge file is refused before a byte is read.
TEST_F(ClipboardImporterTest, RaycastExportsThatAreNoRegularFileOrTooLargeAreRefusedUnread)
{
    FakeRaycastReader reader;
    const QString exported = home + QStringLiteral("/export.rayconfig");
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RAYC and more");
    file.close();
    const QString fifo = home + QStringLiteral("/pipe.rayconfig");
    // Opening a pipe for reading normally blocks until someone writes to it, and nobody does here,
    // so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = home + QStringLiteral("/link.rayconfig");
    // Points to an export that opens under its own name, so only the link itself can be the reason
    // for the refusal.
    ASSERT_TRUE(QFile::link(exported, link));
    const QString huge = home + QStringLiteral("/huge.rayconfig");
    QFile sparse(huge);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // Extending a file without writing to it leaves a hole on common file systems, so the test
    // does not have to write that much data.
    ASSERT_TRUE(sparse.resize(ClipboardImporter::exportByteLimit + 1));
    sparse.close();
    for (const QString& path : {fifo, link, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        // None of the three may reach the reader, which would accept this passphrase.
        const auto preview = ClipboardImporter::previewRaycastExport(path, QStringLiteral("right"), reader, 0);
        ASSERT_FALSE(preview.has_value());
        EXPECT_EQ(preview.error().kind, Kind::unreadable);
    }
    // Larger than any export: the damaged-file message, never one about access to it.
    const auto tooLarge = ClipboardImporter::previewRaycastExport(huge, QStringLiteral("right"), reader, 0);
    ASSERT_FALSE(tooLarge.has_value());
    EXPECT_EQ(tooLarge.error().message, RaycastExportFailure::of(RaycastExportFailure::Kind::corrupt).message);
    // The same content in a regular file opens, which shows that the refusals above were not about
    // the bytes or the passphrase.
    EXPECT_TRUE(ClipboardImporter::previewRaycastExport(exported, QStringLiteral("right"), reader, 0).has_value());
}

// The export is cut short (another program rewriting it) while the reader works on its bytes: what was
// read stays whole, and the import goes on or says the file is damaged, never faults.
class TruncatingRaycastReader final : public RaycastExportDecoding {
public:
    // Has to be set before the import, because decoding cuts this very file to nothing.
    QString path;
    std::expected<QByteArray, RaycastExportFailure> decodeSealed(const QByteArray& bytes, const QString&) const override
    {
        // If the file cannot be cut, the error makes the test fail instead of letting it pass
        // without the situation it is about.
        if (!QFile::resize(path, 0))
            return std::unexpected(RaycastExportFailure::of(RaycastExportFailure::Kind::notRaycast));
        // Every byte touched after the file shrank.
        quint64 sum = 0;
        // If the bytes were a mapping of the file, touching them past its new end would raise a
        // bus error and end the process.
        for (const char byte : bytes)
            sum += quint8(byte);
        // The test's content adds up to more than zero, so a zero sum means that the bytes were
        // lost.
        if (sum == 0)
            return std::unexpected(RaycastExportFailure::of(RaycastExportFailure::Kind::corrupt));
        return QByteArray(R"({"clipboard":["kept"]})");
    }
    std::expected<QByteArray, RaycastExportFailure> decodeCompressed(const QByteArray& bytes, const QString& p) const override
    {
        // The file is cut whichever way of decoding the importer chooses.
        return decodeSealed(bytes, p);
    }
    std::expected<QByteArray, RaycastExportFailure> decodePlain(const QByteArray& bytes, const QString& p) const override
    {
        return decodeSealed(bytes, p);
    }
    QList<RaycastExportRecord> clipboardRecords(const QJsonValue& parsed) const override
    {
        QList<RaycastExportRecord> records;
        for (const QJsonValue& value : parsed.toObject().value(QStringLiteral("clipboard")).toArray())
            records.append({value.toString(), QStringLiteral("text"), std::nullopt});
        return records;
    }
};

TEST_F(ClipboardImporterTest, AnExportCutShortWhileItIsReadNeverTakesTheApplicationDown)
{
    TruncatingRaycastReader reader;
    reader.path = home + QStringLiteral("/export.rayconfig");
    QFile exported(reader.path);
    ASSERT_TRUE(exported.open(QIODevice::WriteOnly));
    // Several pages, so a mapping of them would outlive the file's end.
    exported.write("RAYC" + QByteArray(64 * 1024, 'x'));
    exported.close();
    // Passes only if the importer holds its own copy of the bytes by the time it calls the reader.
    const auto preview = ClipboardImporter::previewRaycastExport(reader.path, QStringLiteral("any"), reader, 0);
    ASSERT_OK(preview);
    ASSERT_EQ(preview->items.size(), 1);
    // Confirms that the cut took place, so the success above was not reached on an untouched file.
    EXPECT_EQ(QFileInfo(reader.path).size(), 0) << "the file was cut short while it was read";
}

TEST_F(ClipboardImporterTest, RaycastRecordsAreCountedAndDated)
{
    QList<RaycastExportRecord> records;
    // A thousand more than the 5,000 that an import takes.
    for (int i = 0; i < 6'000; ++i)
        records.append({QStringLiteral("r%1").arg(i), QStringLiteral("text"), std::nullopt});
    // Five records get special roles: a colour is kept as text, a URL becomes a link, a file is
    // unsupported, and a text of white space only is left out.
    records[1].category = QStringLiteral("COLOUR");
    records[2].category = QStringLiteral("URL");
    records[3].category = QStringLiteral("file");
    records[4].text = QStringLiteral(" \n");
    const auto preview = ClipboardImporter::raycastPreview(records, 1'000);
    // Of the first 5,000 records the file and the blank one drop out, which leaves 4,998. The same
    // two and the 1,000 beyond the limit make 1,002, so here, unlike with Maccy, the surplus is
    // counted.
    EXPECT_EQ(preview.items.size(), 4'998);
    EXPECT_EQ(preview.unsupported, 1'002);
    EXPECT_TRUE(std::holds_alternative<ClipboardRawPayload::Text>(preview.items[1].raw.value));
    EXPECT_TRUE(std::holds_alternative<ClipboardRawPayload::Link>(preview.items[2].raw.value));
    // Index 0 is dated now and index 1 one second earlier, as the records carry no dates.
    EXPECT_EQ(preview.items[0].date, 1'000);
    EXPECT_EQ(preview.items[1].date, 999);
}

TEST(ClipboardImportPreviewTest, CountsAndWords)
{
    // The 4 is the number of unsupported copies and the 0 the number of images left behind.
    ClipboardImportPreview preview{ClipboardImportSource::maccy, {}, 4, 0};
    for (int i = 0; i < 10; ++i)
        preview.items.append({ClipboardRawPayload::text("t"), 0, std::nullopt, std::nullopt});
    for (int i = 0; i < 2; ++i)
        preview.items.append({ClipboardRawPayload::link("l"), 0, std::nullopt, std::nullopt});
    for (int i = 0; i < 3; ++i)
        preview.items.append({ClipboardRawPayload::image("i"), 0, std::nullopt, std::nullopt});
    EXPECT_EQ(preview.headline(), QStringLiteral("Maccy has 15 copies TALVORN can keep"));
    // Ten texts and two links are counted together as 12, and the three images are named apart;
    // the headline adds them up to 15.
    EXPECT_EQ(preview.detailText(0, 50),
              QStringLiteral("12 text or links · 3 images · 4 left out (files or other kinds). Your history keeps the "
                             "newest 50; copies already here are skipped, and excluded apps stay out."));
    // Adds the part about older images, which the text leaves out while the number is zero. The 3
    // passed below adds the sentence on expired items in the same way.
    preview.imagesLeftBehind = 2;
    EXPECT_TRUE(preview.detailText(3, 50).contains(
        QStringLiteral("4 left out (files or other kinds) · 2 older images left behind, more than history can hold. 3 "
                       "are older than “Forget items after” and won't be kept. Your")));
    const ClipboardImportPreview empty{ClipboardImportSource::clipy, {}, 0, 0};
    // With nothing left out that part disappears as well, while the counts of texts and images are
    // shown even at zero.
    EXPECT_TRUE(empty.detailText(0, 1).startsWith(QStringLiteral("0 text or links · 0 images. Your")));

    ClipboardImportPreview dated{ClipboardImportSource::alfred, {}, 0, 0};
    // Exactly 86,400 seconds old, which is 24 hours and already counts as too old. The next item
    // is a minute younger and does not, so the count is one.
    dated.items.append({ClipboardRawPayload::text("a"), 1'000.0 - 86'400, std::nullopt, std::nullopt});
    dated.items.append({ClipboardRawPayload::text("b"), 1'000.0 - 86'340, std::nullopt, std::nullopt});
    EXPECT_EQ(dated.olderCount(1'000, 24), 1);
}

TEST(ClipboardImportErrorTest, MessagesNameTheApplication)
{
    // The application's name goes into the text as given, so the messages need no wording of their
    // own per source.
    EXPECT_EQ(ClipboardImportError::unreadable(QStringLiteral("Alfred")).message,
              QStringLiteral("TALVORN couldn't read Alfred's history. Check that it is a file your account can read, "
                             "then try again."));
    EXPECT_EQ(ClipboardImportError::unknownFormat(QStringLiteral("Clipy")).message,
              QStringLiteral("This version of Clipy stores its history in a way TALVORN doesn't understand yet. "
                             "Nothing was imported."));
}

} // namespace
} // namespace talvorn
