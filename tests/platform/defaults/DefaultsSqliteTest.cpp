/*
 * Checks what the SQLite settings store promises its callers: the kinds of value it gives back,
 * writes that other connections see at once and that outlive a killed process, and its handling of
 * damaged rows, damaged files, newer formats and blocked paths. The parameterized tests also run
 * on the fake, which holds it to the same value rules. The others use real files in temporary
 * folders: they write through one store and look through a second store, a raw SQLite connection
 * or the file's bytes. Stores that must close before the next step are temporaries or sit in their
 * own block.
 */
#include "platform/defaults/DefaultsSqlite.h"

#include "platform/defaults/DefaultsJsonCodec.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/SameDefaultsValue.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QVariantHash>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using talvorn::platform::Defaults;
using talvorn::platform::DefaultsJsonCodec;
using talvorn::platform::DefaultsSqlite;
using talvorn::platform::FakeDefaults;
using talvorn::platform::PlatformError;
using talvorn::platform::sameDefaultsValue;

namespace {

// Gives an empty array for an empty file and also for one that cannot be opened, so only a match
// with non-empty bytes proves that the file is there.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces the whole content and counts a short write as a failure. QFile makes no folders, so the
// parent folder has to exist already.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The two values differ where the store settles on one kind: int 42 comes back as qint64 42, float
// 0.5 as a double, a QStringList as a QVariantList and a QVariantHash as a QVariantMap.
struct KindCase {
    const char* key;
    QVariant given;
    QVariant stored; // what every backend hands back
};

// Tests call this again for each pass, once to write and once to check, so it must build the same
// list every time. data.binary has to stay the first row, because everyKindReadsBackAsStored takes
// front() for it.
QList<KindCase> kindCases() {
    // The length is passed because the data holds null bytes, at which the constructor without a
    // length would stop: 4 bytes, the 6 characters of " bytes" and a last null make 11.
    const QByteArray binary("\x00\xff\xfe\x80 bytes\x00", 11);
    // Bytes that happen to be JSON have to come back as the same bytes, not parsed and written out
    // again.
    const QByteArray json(R"({"part":"Menu bar","seconds":6.5,"recovered":false,"note":"ünïcode ✓"})");
    const QByteArray byteOrderMark("\xEF\xBB\xBF{}", 5);
    QVariantMap nested{{QStringLiteral("flag"), true}, {QStringLiteral("count"), qint64(3)}};
    // 1 and 1.0 stand side by side, so the difference between an integer and a double has to
    // survive inside a list too.
    QVariantList mixed{QVariant(qint64(1)),
                       QVariant(1.0),
                       QVariant(true),
                       QVariant(QStringLiteral("one")),
                       QVariant(QByteArray("\x01\x02", 2)),
                       QVariant(nested)};
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a trip through one would give
    // 9007199254740992. NaN is unequal to itself and -0.0 equals 0.0 under ==, so tests over this
    // list compare with sameDefaultsValue.
    return {
        {"data.binary", binary, binary},
        {"data.json", json, json},
        {"data.byteOrderMark", byteOrderMark, byteOrderMark},
        {"data.empty", QByteArray(""), QByteArray("")},
        {"string", QStringLiteral("Ünïcode ✓ \"quoted\"\n"), QStringLiteral("Ünïcode ✓ \"quoted\"\n")},
        {"string.empty", QString(""), QString("")},
        {"bool.true", true, true},
        {"bool.false", false, false},
        {"integer.fromInt", 42, QVariant(qint64(42))},
        {"integer.fromUnsigned", 7u, QVariant(qint64(7))},
        {"integer.max", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
        {"integer.min", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min()},
        {"integer.beyondDoublePrecision", qint64(9007199254740993), qint64(9007199254740993)},
        {"double.tenth", 0.1, 0.1},
        {"double.whole", 2.0, 2.0},
        {"double.fromFloat", 0.5f, 0.5},
        {"double.negativeZero", -0.0, -0.0},
        {"double.nan", std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()},
        {"double.infinity", -std::numeric_limits<double>::infinity(),
         -std::numeric_limits<double>::infinity()},
        {"array.mixed", mixed, mixed},
        {"array.fromStringList", QStringList{QStringLiteral("a"), QStringLiteral("b")},
         QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
        {"dictionary", QVariantMap{{QStringLiteral("list"), mixed}, {QStringLiteral("empty"), QVariantMap()}},
         QVariantMap{{QStringLiteral("list"), mixed}, {QStringLiteral("empty"), QVariantMap()}}},
        {"dictionary.fromHash", QVariantHash{{QStringLiteral("n"), 5}},
         QVariantMap{{QStringLiteral("n"), qint64(5)}}},
    };
}

// A writer and a reader over the same domain; for the database they are separate connections, so
// the reader really takes what the writer committed.
struct Backends {
    std::shared_ptr<Defaults> writer;
    // For the fake this is the same object as writer, so a test here cannot count on two separate
    // instances.
    std::shared_ptr<Defaults> reader;
};

// The parameter is a factory and not a finished pair. It is called in the test body, so each test
// gets fresh backends and no store is opened while the suite is being registered.
class DefaultsKinds : public ::testing::TestWithParam<std::function<Backends()>> {};

TEST_P(DefaultsKinds, everyKindReadsBackAsStored) {
    Backends backends = GetParam()();
    for (const KindCase& kind : kindCases())
        backends.writer->setValue(QString::fromLatin1(kind.key), kind.given);
    // The results of the writes above are not looked at; synchronize fails while a change is
    // unsaved, so it answers for them together.
    ASSERT_OK(backends.writer->synchronize());

    for (const KindCase& kind : kindCases()) {
        const auto read = backends.reader->value(QString::fromLatin1(kind.key));
        ASSERT_TRUE(read.has_value()) << kind.key;
        EXPECT_TRUE(sameDefaultsValue(*read, kind.stored))
            << kind.key << ": read " << read->typeName() << " " << read->toString().toStdString();
    }
    // Reads the same bytes once more through the whole domain, as that call has to keep them
    // intact just as value does.
    EXPECT_TRUE(
        sameDefaultsValue(QVariant(backends.reader->persistentDomain().value(QStringLiteral("data.binary"))),
                          kindCases().front().stored));
}

TEST_P(DefaultsKinds, typedGettersAnswerOnlyTheirOwnKind) {
    Backends backends = GetParam()();
    backends.writer->setValue(QStringLiteral("count"), 3);
    backends.writer->setValue(QStringLiteral("flag"), true);
    backends.writer->setValue(QStringLiteral("record"), QByteArray("{}"));

    EXPECT_EQ(backends.reader->integer(QStringLiteral("count")), qint64(3));
    EXPECT_EQ(backends.reader->boolean(QStringLiteral("flag")), true);
    EXPECT_EQ(backends.reader->data(QStringLiteral("record")), QByteArray("{}"));
    // A bool is not an integer and an integer is not a bool, although QVariant converts between them.
    EXPECT_FALSE(backends.reader->integer(QStringLiteral("flag")).has_value());
    EXPECT_FALSE(backends.reader->boolean(QStringLiteral("count")).has_value());
    // The bytes {} would be valid text, but they were stored as data, so the string getter gives
    // nothing.
    EXPECT_FALSE(backends.reader->string(QStringLiteral("record")).has_value());
    // Through a typed getter, an absent key looks the same as a key that holds another kind.
    EXPECT_FALSE(backends.reader->integer(QStringLiteral("absent")).has_value());
}

TEST_P(DefaultsKinds, valuesOfOtherKindsAreNotStoredAndLeaveTheOldValue) {
    Backends backends = GetParam()();
    backends.writer->setValue(QStringLiteral("key"), QStringLiteral("kept"));
    // This and the next three writes are refused: a date, a QVariant without a value, an unsigned
    // number above the qint64 range, and a list. The list holds a sound 1 beside a date, so one
    // element that cannot be stored refuses the whole value.
    backends.writer->setValue(QStringLiteral("key"), QDateTime::currentDateTime());
    backends.writer->setValue(QStringLiteral("key"), QVariant());
    backends.writer->setValue(QStringLiteral("key"), std::numeric_limits<quint64>::max());
    backends.writer->setValue(QStringLiteral("key"), QVariantList{1, QDateTime::currentDateTime()});

    EXPECT_EQ(backends.reader->string(QStringLiteral("key")), QStringLiteral("kept"));
}

TEST_P(DefaultsKinds, removeAndWholeDomainReplacement) {
    Backends backends = GetParam()();
    backends.writer->setValue(QStringLiteral("a"), 1);
    backends.writer->setValue(QStringLiteral("b"), 2);
    backends.writer->remove(QStringLiteral("a"));
    EXPECT_FALSE(backends.reader->value(QStringLiteral("a")).has_value());
    EXPECT_EQ(backends.reader->integer(QStringLiteral("b")), qint64(2));

    // The new map lacks b, so b goes. d holds a QDateTime, which cannot be stored, and is left out
    // without stopping c, so c is the only key that remains.
    backends.writer->setPersistentDomain(
        QVariantMap{{QStringLiteral("c"), QStringLiteral("three")}, {QStringLiteral("d"), QDateTime()}});
    const QVariantMap domain = backends.reader->persistentDomain();
    EXPECT_EQ(domain.keys(), QStringList{QStringLiteral("c")});
    EXPECT_EQ(backends.reader->string(QStringLiteral("c")), QStringLiteral("three"));
}

INSTANTIATE_TEST_SUITE_P(Backends, DefaultsKinds,
                         ::testing::Values(
                             [] {
                                 // Fetched once and shared by both stores: they must open the same
                                 // database, and another call to temporaryFolder() could give a
                                 // different folder.
                                 const QString folder =
                                     talvorn::testing::temporaryFolder() + QStringLiteral("/config");
                                 return Backends{std::make_shared<DefaultsSqlite>(folder),
                                                 std::make_shared<DefaultsSqlite>(folder)};
                             },
                             [] {
                                 auto fake = std::make_shared<FakeDefaults>();
                                 return Backends{fake, fake};
                             }),
                         [](const ::testing::TestParamInfo<std::function<Backends()>>& info) {
                             // The names go by position: index 0 is the pair of SQLite stores. A
                             // factory put in front of it or added to the list needs a change here
                             // too.
                             return info.index == 0 ? std::string("Sqlite") : std::string("Fake");
                         });

// Collects the messages of the defaults' log category while it lives, and restores the handler.
class CapturedReports {
public:
    // The previous handler sits in a static, so two of these objects must not live at the same
    // time: the second would save handle itself as the previous one, and the original would not be
    // restored.
    CapturedReports() { s_previous = qInstallMessageHandler(&CapturedReports::handle); }
    ~CapturedReports() { qInstallMessageHandler(s_previous); }

    // Hands over what has been collected and empties the list in one step under the lock, so that
    // each call gives only the messages since the last one.
    QStringList take() {
        QMutexLocker lock(&s_mutex);
        return std::exchange(s_messages, {});
    }

private:
    // Messages of other categories are dropped while this is installed; they are not passed on to
    // the previous handler.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (qstrcmp(context.category, "talvorn.Defaults") != 0)
            return;
        // Qt calls the handler on whichever thread logs, so the list needs the lock.
        QMutexLocker lock(&s_mutex);
        s_messages.append(message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_messages;
};

// A connection of our own beside the store's, to plant rows and look at them as they are on disk.
class RawDatabase {
public:
    explicit RawDatabase(const QString& path) {
        // SQLITE_OPEN_CREATE is left out, so a missing file gives an error instead of a new empty
        // database. A store has to have made the file first.
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        // Waits up to 5 seconds for a lock held by another connection, where SQLite would
        // otherwise report busy at once.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawDatabase() { sqlite3_close_v2(m_db); }

    // True says only that SQLite accepted the statements: an UPDATE that matches no row succeeds
    // as well.
    bool execute(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // The row of `key` as stored: its storage class, type tag and bytes.
    struct Row {
        int storage = SQLITE_NULL;
        QByteArray type;
        QByteArray value;
        // The key is no part of the row, so a row moved to a recovery key still compares equal to
        // the one first planted. Storage class, tag and bytes all have to match.
        friend bool operator==(const Row&, const Row&) = default;
    };
    // Gives nullopt when there is no such key. A row whose value is NULL is still found, with
    // SQLITE_NULL as its storage class and no bytes.
    std::optional<Row> row(const QString& key) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT type, value FROM settings WHERE key = ?1", -1, &statement, nullptr);
        const QByteArray keyBytes = key.toUtf8();
        sqlite3_bind_text(statement, 1, keyBytes.constData(), int(keyBytes.size()), SQLITE_TRANSIENT);
        std::optional<Row> found;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto bytes = [&](int column) {
                return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                  sqlite3_column_bytes(statement, column));
            };
            // The order counts: braces evaluate from left to right, so the storage class is read
            // before the value. Reading a number as a blob converts it, after which its column
            // type is no longer defined.
            found = Row{sqlite3_column_type(statement, 1), bytes(0), bytes(1)};
        }
        sqlite3_finalize(statement);
        return found;
    }

    QByteArray text(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        QByteArray result;
        if (sqlite3_step(statement) == SQLITE_ROW)
            result = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        // The text belongs to the statement and is freed here, so result must have its own copy by
        // now.
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* m_db = nullptr;
};

// The folder is only named here, not made. A store makes it when it opens; tests that plant a file
// before that have to call mkpath themselves.
class DefaultsSqliteTest : public ::testing::Test {
protected:
    QString folder = talvorn::testing::temporaryFolder() + QStringLiteral("/TALVORN");
    QString database = folder + QStringLiteral("/settings.sqlite3");
    QString earlierFile = folder + QStringLiteral("/app.talvorn.mac.json");
};

TEST_F(DefaultsSqliteTest, keepsOneTaggedRowPerKeyInAWriteAheadLoggedDatabase) {
    DefaultsSqlite defaults(folder);
    EXPECT_EQ(defaults.databasePath(), database);
    EXPECT_TRUE(defaults.notices().isEmpty());
    defaults.setValue(QStringLiteral("talvorn.unfinishedLaunches.v1"), 1);
    defaults.setValue(QStringLiteral("talvorn.hang.open.v1"), QByteArray(R"({"part":"Menu bar"})"));
    defaults.setValue(QStringLiteral("flag"), false);

    // Committed already, without synchronize(): another connection reads the rows now.
    RawDatabase raw(database);
    using Row = RawDatabase::Row;
    // Integers and bools are stored as text beside their type tag, while byte arrays go in as a
    // blob with their bytes unchanged.
    EXPECT_EQ(raw.row(QStringLiteral("talvorn.unfinishedLaunches.v1")), (Row{SQLITE_TEXT, "integer", "1"}));
    EXPECT_EQ(raw.row(QStringLiteral("talvorn.hang.open.v1")),
              (Row{SQLITE_BLOB, "data", R"({"part":"Menu bar"})"}));
    EXPECT_EQ(raw.row(QStringLiteral("flag")), (Row{SQLITE_TEXT, "bool", "false"}));
    EXPECT_EQ(raw.text("PRAGMA journal_mode"), QByteArray("wal"));
    EXPECT_EQ(raw.text("PRAGMA user_version"), QByteArray::number(DefaultsSqlite::formatVersion));
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    // The mask drops the bits for the file type, so that only the permissions are compared.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The database and the files SQLite keeps beside it are the user's alone from the moment they are
    // made, whatever the umask.
    for (const QString& file : {database, database + QStringLiteral("-wal"), database + QStringLiteral("-shm")}) {
        // SQLite keeps the -wal and -shm files while a connection is open, so the store has to be
        // alive at this point.
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0) << file.toStdString();
        EXPECT_EQ(status.st_mode & 0777, 0600u) << file.toStdString();
    }
}

TEST_F(DefaultsSqliteTest, anotherConnectionSeesEveryWriteAtOnce) {
    DefaultsSqlite first(folder);
    DefaultsSqlite second(folder);
    // Read before the first write, so that second has already met the key as absent. The loop then
    // shows that it does not keep giving that answer.
    EXPECT_FALSE(second.value(QStringLiteral("counter")).has_value());

    for (int i = 1; i <= 9; ++i) {
        first.setValue(QStringLiteral("counter"), i);
        ASSERT_EQ(second.integer(QStringLiteral("counter")), qint64(i));
    }
    // The roles change: second writes now and first reads, so visibility is shown in both
    // directions and for a removal too.
    second.remove(QStringLiteral("counter"));
    EXPECT_FALSE(first.value(QStringLiteral("counter")).has_value());
    second.setValue(QStringLiteral("other"), true);
    first.setValue(QStringLiteral("mine"), true);
    EXPECT_EQ(second.persistentDomain().keys(),
              (QStringList{QStringLiteral("mine"), QStringLiteral("other")}));
    EXPECT_EQ(first.persistentDomain().keys(),
              (QStringList{QStringLiteral("mine"), QStringLiteral("other")}));
}

TEST_F(DefaultsSqliteTest, concurrentWritersLoseNoKeys) {
    DefaultsSqlite first(folder);
    DefaultsSqlite second(folder);
    constexpr int writersPerInstance = 2;
    constexpr int keysPerWriter = 100;

    std::vector<std::thread> writers;
    // Two threads on each of two stores make the writes compete both inside one store and between
    // connections: 2 × 2 × 100 gives 400 keys.
    for (DefaultsSqlite* defaults : {&first, &second}) {
        for (int writer = 0; writer < writersPerInstance; ++writer) {
            writers.emplace_back([defaults, writer, instance = defaults == &first ? 'a' : 'b'] {
                for (int i = 0; i < keysPerWriter; ++i) {
                    // Instance, writer and index together make each key unique, as in b.1.99, so a
                    // single lost write lowers the count below 400.
                    const QString key =
                        QStringLiteral("%1.%2.%3").arg(QChar::fromLatin1(instance)).arg(writer).arg(i);
                    defaults->setValue(key, i);
                    // Reads on other threads run between the writes.
                    (void)defaults->integer(key);
                }
            });
        }
    }
    // The counts below hold only when all the threads are done, and a std::thread that is
    // destroyed unjoined ends the program.
    for (std::thread& writer : writers)
        writer.join();

    DefaultsSqlite reader(folder);
    EXPECT_EQ(reader.persistentDomain().size(), 2 * writersPerInstance * keysPerWriter);
    EXPECT_EQ(first.persistentDomain().size(), 2 * writersPerInstance * keysPerWriter);
    EXPECT_EQ(reader.integer(QStringLiteral("b.1.99")), qint64(99));
    EXPECT_OK(first.synchronize());
    EXPECT_OK(second.synchronize());
}

struct BadRow {
    const char* name;
    const char* update; // sets the row of "bad"
};

TEST_F(DefaultsSqliteTest, anUndecodableRowAffectsOnlyItsKeyAndIsNeverRewritten) {
    // Each row breaks one rule of the stored form. For example, 99999999999999999999 has 20 digits
    // while the largest qint64 has 19, and [] is sound JSON but not a dictionary.
    const BadRow badRows[] = {
        {"unknown type", "UPDATE settings SET type = 'colour', value = x'00ff00' WHERE key = 'bad'"},
        {"integer with a suffix", "UPDATE settings SET type = 'integer', value = '12x' WHERE key = 'bad'"},
        {"integer beyond 64 bits",
         "UPDATE settings SET type = 'integer', value = '99999999999999999999' WHERE key = 'bad'"},
        {"bool spelled otherwise", "UPDATE settings SET type = 'bool', value = 'yes' WHERE key = 'bad'"},
        {"double of no digits", "UPDATE settings SET type = 'double', value = '' WHERE key = 'bad'"},
        {"string of invalid UTF-8", "UPDATE settings SET type = 'string', value = x'c328' WHERE key = 'bad'"},
        {"array cut short",
         "UPDATE settings SET type = 'array', value = '[{\"type\":\"bool\"' WHERE key = 'bad'"},
        {"dictionary holding a list",
         "UPDATE settings SET type = 'dictionary', value = '[]' WHERE key = 'bad'"},
        {"no value", "UPDATE settings SET type = 'data', value = NULL WHERE key = 'bad'"},
        {"value stored as a number", "UPDATE settings SET type = 'integer', value = 5 WHERE key = 'bad'"},
    };
    for (const BadRow& bad : badRows) {
        SCOPED_TRACE(bad.name);
        // A folder for each case, so that recovery rows left by one case do not shift the names
        // expected in the next.
        const QString caseFolder = talvorn::testing::temporaryFolder();
        const QString path = caseFolder + QStringLiteral("/settings.sqlite3");
        DefaultsSqlite(caseFolder)
            .setPersistentDomain(QVariantMap{{QStringLiteral("bad"), 1},
                                             {QStringLiteral("bad.recovery"), QStringLiteral("taken")},
                                             {QStringLiteral("kept"), QStringLiteral("yes")},
                                             {QStringLiteral("gone"), true}});
        RawDatabase raw(path);
        ASSERT_TRUE(raw.execute(bad.update));
        // The reference for the rest of the case: the row has to stay equal to this, first in its
        // place and later under its recovery key.
        const auto planted = raw.row(QStringLiteral("bad"));
        ASSERT_TRUE(planted.has_value());

        // Installed before the store opens, so that a report made while opening is collected too.
        CapturedReports reports;
        DefaultsSqlite defaults(caseFolder);
        EXPECT_FALSE(defaults.value(QStringLiteral("bad")).has_value());
        EXPECT_FALSE(defaults.persistentDomain().contains(QStringLiteral("bad")));
        EXPECT_EQ(defaults.string(QStringLiteral("kept")), QStringLiteral("yes"));
        EXPECT_OK(defaults.synchronize());
        const QStringList reported = reports.take();
        ASSERT_EQ(reported.size(), 1) << "reported once, not on every read";
        EXPECT_TRUE(reported.front().contains(QStringLiteral("“bad”"))) << reported.front().toStdString();

        // Every other write, and a whole domain replaced by one read without it, leaves the row alone.
        defaults.setValue(QStringLiteral("other"), 2);
        defaults.remove(QStringLiteral("gone"));
        // This map lacks bad, because the store cannot read it. Writing the map back must not be
        // taken as a wish to delete that row.
        QVariantMap domain = defaults.persistentDomain();
        domain.insert(QStringLiteral("kept"), QStringLiteral("changed"));
        defaults.setPersistentDomain(domain);
        // Even an empty domain, which clears the keys the store can read, leaves the undecodable
        // row in place.
        defaults.setPersistentDomain({});
        EXPECT_EQ(raw.row(QStringLiteral("bad")), planted);
        EXPECT_TRUE(defaults.persistentDomain().isEmpty());
        EXPECT_TRUE(reports.take().isEmpty());

        // Writing that very key keeps the row under a free recovery name first.
        defaults.setValue(QStringLiteral("bad.recovery"), QStringLiteral("taken"));
        // The empty domain had removed bad.recovery, so the line above puts it back. With that
        // name taken, the old row has to go to bad.recovery-2.
        defaults.setValue(QStringLiteral("bad"), 7);
        EXPECT_EQ(defaults.integer(QStringLiteral("bad")), qint64(7));
        EXPECT_EQ(raw.row(QStringLiteral("bad.recovery-2")), planted);
        EXPECT_EQ(defaults.string(QStringLiteral("bad.recovery")), QStringLiteral("taken"));
        // The row kept aside is as undecodable as before, so the store gives nothing for it and
        // only the raw connection can show it.
        EXPECT_FALSE(defaults.value(QStringLiteral("bad.recovery-2")).has_value());
        EXPECT_EQ(reports.take().size(), 1) << "keeping the row aside is reported";
    }
}

TEST_F(DefaultsSqliteTest, replacingTheDomainWithAnUndecodableKeyInItKeepsTheRowAsideFirst) {
    DefaultsSqlite defaults(folder);
    defaults.setValue(QStringLiteral("record"), QByteArray("{}"));
    RawDatabase raw(database);
    // Changed through another connection while the store is open, so the store has to go by the
    // row on disk and not by the value it wrote itself.
    ASSERT_TRUE(raw.execute("UPDATE settings SET type = 'future' WHERE key = 'record'"));
    const auto planted = raw.row(QStringLiteral("record"));
    ASSERT_TRUE(defaults.persistentDomain().isEmpty());

    // This map contains the undecodable key, unlike the domains in the test before. The new value
    // needs the row's place, so the old row moves to record.recovery.
    defaults.setPersistentDomain(QVariantMap{{QStringLiteral("record"), QByteArray("[]")}});
    EXPECT_EQ(defaults.data(QStringLiteral("record")), QByteArray("[]"));
    EXPECT_EQ(raw.row(QStringLiteral("record.recovery")), planted);
    // record is readable again by now, so this is a plain removal, and the copy made earlier has
    // to outlast it.
    defaults.remove(QStringLiteral("record"));
    EXPECT_FALSE(raw.row(QStringLiteral("record")).has_value());
    EXPECT_EQ(raw.row(QStringLiteral("record.recovery")), planted);

    // Removing an undecodable key keeps its row aside too.
    ASSERT_TRUE(raw.execute("INSERT INTO settings VALUES ('bool', 'bool', 'maybe')"));
    // The planted text maybe is no bool, so the row does not fit its own type tag and cannot be
    // decoded.
    const auto bool_ = raw.row(QStringLiteral("bool"));
    defaults.remove(QStringLiteral("bool"));
    EXPECT_FALSE(raw.row(QStringLiteral("bool")).has_value());
    EXPECT_EQ(raw.row(QStringLiteral("bool.recovery")), bool_);
}

// The child writes key after key and reports each committed index; the parent kills it while it
// writes the next one, then checks that every reported value is there.
TEST_F(DefaultsSqliteTest, aWriterKilledMidwayLeavesEveryCommittedValue) {
    ASSERT_TRUE(QDir().mkpath(folder));
    int reportPipe[2];
    int goPipe[2];
    // reportPipe carries committed indexes to the parent, and goPipe carries one byte back for
    // each. The child waits for that byte, so the parent knows how far it has come.
    ASSERT_EQ(::pipe2(reportPipe, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(goPipe, O_CLOEXEC), 0);
    constexpr int writes = 1000;
    // The child cannot run ahead of the parent, so it is still far from its 1000 writes when index
    // 400 is reported and the kill follows.
    constexpr int killAfter = 400;
    // No connection of this process may be open across fork: SQLite's locks are per process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on the paths below, because returning would have it carry on
    // with the rest of the test program.
    if (child == 0) {
        ::close(reportPipe[0]);
        ::close(goPipe[1]);
        DefaultsSqlite defaults(folder);
        for (int i = 0; i < writes; ++i) {
            // The value follows from the index, so the parent can rebuild it without being told:
            // index 27 gives 512 times the letter b, as 27 % 26 is 1.
            defaults.setValue(QStringLiteral("key.%1").arg(i), QByteArray(512, char('a' + i % 26)));
            defaults.setValue(QStringLiteral("counter"), i);
            // Sent after both writes have returned, so a reported index stands for a key and a
            // counter that are committed.
            if (::write(reportPipe[1], &i, sizeof i) != sizeof i)
                ::_exit(2);
            char go;
            if (::read(goPipe[0], &go, 1) != 1)
                ::_exit(3);
        }
        ::_exit(0);
    }
    ::close(reportPipe[1]);
    ::close(goPipe[0]);

    // Opened at the first report, when the child has already made the database, and left open
    // through the kill, so that it can show what a long-lived connection sees.
    std::optional<DefaultsSqlite> watcher;
    int reported = -1;
    int index;
    // The parent has closed its own copy of the write end. If the child ends early, read therefore
    // returns 0 and the loop stops instead of waiting for good.
    while (::read(reportPipe[0], &index, sizeof index) == sizeof index) {
        EXPECT_EQ(index, reported + 1);
        reported = index;
        if (!watcher)
            watcher.emplace(folder);
        if (index == killAfter) {
            // Let it start the next write, and kill it within it.
            ASSERT_EQ(::write(goPipe[1], "g", 1), 1);
            ::kill(child, SIGKILL);
            break;
        }
        ASSERT_EQ(::write(goPipe[1], "g", 1), 1);
    }
    int status = 0;
    // Waits until the child is really gone, and with it the locks it held, before the database is
    // opened again.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(reportPipe[0]);
    ::close(goPipe[1]);
    // An exit with 2 or 3 would mean that a pipe had failed in the child, and then the test would
    // not have shown a kill at all.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    ASSERT_EQ(reported, killAfter);

    DefaultsSqlite reopened(folder);
    EXPECT_OK(reopened.synchronize());
    EXPECT_TRUE(reopened.notices().isEmpty());
    // Covers key.0 to key.400, which makes 401 values.
    for (int i = 0; i <= reported; ++i)
        ASSERT_EQ(reopened.data(QStringLiteral("key.%1").arg(i)), QByteArray(512, char('a' + i % 26))) << i;
    // A lower bound only: the child got its go before the signal, so it may have committed counter
    // 401 as well.
    EXPECT_GE(reopened.integer(QStringLiteral("counter")), qint64(reported));
    // An instance that was open all along sees the other process's writes.
    ASSERT_TRUE(watcher.has_value());
    EXPECT_EQ(watcher->integer(QStringLiteral("counter")), reopened.integer(QStringLiteral("counter")));
    EXPECT_EQ(watcher->persistentDomain().size(), reopened.persistentDomain().size());
    RawDatabase raw(database);
    EXPECT_EQ(raw.text("PRAGMA integrity_check"), QByteArray("ok"));
}

TEST_F(DefaultsSqliteTest, theEarlierSettingsFileIsImportedOnceAndKeptAsImported) {
    QVariantMap earlier;
    for (const KindCase& kind : kindCases())
        earlier.insert(QString::fromLatin1(kind.key), kind.stored);
    const QByteArray bytes = DefaultsJsonCodec::encode(earlier);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFile(earlierFile, bytes));

    {
        DefaultsSqlite defaults(folder);
        EXPECT_TRUE(defaults.notices().isEmpty());
        EXPECT_EQ(defaults.persistentDomain().keys(), earlier.keys());
        for (const KindCase& kind : kindCases())
            EXPECT_TRUE(sameDefaultsValue(*defaults.value(QString::fromLatin1(kind.key)), kind.stored))
                << kind.key;
        // Gives the key a value that the earlier file does not have, so that a second import would
        // show by bringing the old bytes back.
        defaults.setValue(QStringLiteral("data.json"), QByteArray("changed"));
    }
    EXPECT_FALSE(QFile::exists(earlierFile));
    EXPECT_EQ(readFile(earlierFile + QStringLiteral(".imported")), bytes);

    // A file that turns up later under the old name is not taken again.
    ASSERT_TRUE(writeFile(earlierFile, bytes));
    // The database exists by now, so the file under the old name is neither read into it nor
    // renamed.
    DefaultsSqlite again(folder);
    EXPECT_EQ(again.data(QStringLiteral("data.json")), QByteArray("changed"));
    EXPECT_EQ(readFile(earlierFile), bytes);
}

TEST_F(DefaultsSqliteTest, anUndecodableEarlierFileIsLeftAsItIs) {
    // Cut off in the middle of a value, so the file cannot be decoded and nothing is taken from
    // it.
    const QByteArray damaged("{\"format\": 1, \"values\": {\"talvorn.enabledModules\": ");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFile(earlierFile, damaged));

    DefaultsSqlite defaults(folder);
    EXPECT_TRUE(defaults.persistentDomain().isEmpty());
    ASSERT_EQ(defaults.notices().size(), 1);
    EXPECT_TRUE(defaults.notices().front().startsWith(QStringLiteral("The settings file is damaged:")))
        << defaults.notices().front().toStdString();
    EXPECT_TRUE(defaults.notices().front().contains(earlierFile));
    EXPECT_EQ(readFile(earlierFile), damaged);
    EXPECT_FALSE(QFile::exists(earlierFile + QStringLiteral(".imported")));
    // The store goes on working with its new database, and saving there must not touch the damaged
    // file either.
    defaults.setValue(QStringLiteral("key"), true);
    EXPECT_OK(defaults.synchronize());
    EXPECT_EQ(readFile(earlierFile), damaged);
}

TEST_F(DefaultsSqliteTest, aDatabaseSqliteCannotOpenIsKeptAsideAndANewOneStarted) {
    QByteArray garbage(8192, '\0');
    // A fixed pattern, so that each run damages the file in the same way: i = 9 gives 279 % 251 =
    // 28.
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char(i * 31 % 251);
    // A database whose first page is sound and whose table is not: only SQLite can find it damaged.
    QByteArray damagedTable;
    {
        const QString sound = talvorn::testing::temporaryFolder();
        // The temporary store closes at the end of this statement and folds its log into the file,
        // so reading the file afterwards gives the whole database. The long value makes it larger
        // than 8192 bytes.
        DefaultsSqlite(sound).setValue(QStringLiteral("key"), QByteArray(9000, 'x'));
        damagedTable = readFile(sound + QStringLiteral("/settings.sqlite3"));
        ASSERT_GT(damagedTable.size(), 8192);
        // Keeps the first 4096 bytes and puts the 8192 bytes of garbage after them, up to byte
        // 12288.
        damagedTable.replace(4096, garbage.size(), garbage);
    }
    // Three degrees of damage: no header, a right header followed by garbage, and a sound first
    // page with a broken table. The 16 takes in the null that ends the 15 characters of the header
    // text.
    const QList<QByteArray> damagedFiles{garbage, QByteArray("SQLite format 3", 16) + garbage, damagedTable};
    for (const QByteArray& damaged : damagedFiles) {
        const QString caseFolder = talvorn::testing::temporaryFolder();
        const QString path = caseFolder + QStringLiteral("/settings.sqlite3");
        // The log has to move together with its database. Left behind, it would lie under the very
        // name that the new database uses for its own log.
        const QByteArray damagedLog("not a write-ahead log");
        // Takes the first recovery name in advance, so the store has to go on to .recovery-2 and
        // may not overwrite what was kept before.
        const QByteArray earlierRecovery("kept by an earlier start");
        ASSERT_TRUE(writeFile(path, damaged));
        ASSERT_TRUE(writeFile(path + QStringLiteral("-wal"), damagedLog));
        ASSERT_TRUE(writeFile(path + QStringLiteral(".recovery"), earlierRecovery));

        {
            DefaultsSqlite defaults(caseFolder);
            ASSERT_EQ(defaults.notices().size(), 1);
            EXPECT_TRUE(defaults.notices().front().contains(path + QStringLiteral(".recovery-2")))
                << defaults.notices().front().toStdString();
            defaults.setValue(QStringLiteral("key"), 1);
            EXPECT_OK(defaults.synchronize());
        }
        EXPECT_EQ(readFile(path + QStringLiteral(".recovery")), earlierRecovery);
        EXPECT_EQ(readFile(path + QStringLiteral(".recovery-2")), damaged);
        // SQLite looks for a log under the database's name plus -wal, so the two files still
        // belong together after the move.
        EXPECT_EQ(readFile(path + QStringLiteral(".recovery-2-wal")), damagedLog);
        DefaultsSqlite reopened(caseFolder);
        // The damage is announced by the start that found it; the next one opens the new database
        // and has nothing to say.
        EXPECT_TRUE(reopened.notices().isEmpty());
        EXPECT_EQ(reopened.integer(QStringLiteral("key")), qint64(1));
    }
}

TEST_F(DefaultsSqliteTest, makingWritesDurableCopiesTheLogIntoTheDatabaseFile) {
    DefaultsSqlite defaults(folder);
    // Stored as data, whose bytes go to disk unchanged, so a plain search through the file can
    // find it.
    const QByteArray marker("durable-marker-5e1f");
    ASSERT_OK(defaults.setValue(QStringLiteral("talvorn.marker"), marker));
    EXPECT_FALSE(readFile(database).contains(marker)) << "a commit first lands in the log only";
    ASSERT_OK(defaults.makeDurable());
    EXPECT_TRUE(readFile(database).contains(marker)) << "the checkpoint carried it into the database file";
}

TEST_F(DefaultsSqliteTest, openingAKeptDatabaseMakesItsLogSoTheFirstWriteOnlyAppends) {
    ASSERT_OK(DefaultsSqlite(folder).setValue(QStringLiteral("key"), 7));
    const QString log = database + QStringLiteral("-wal");
    ASSERT_FALSE(QFileInfo::exists(log)) << "the last connection folds the log in and removes it";
    const QByteArray before = readFile(database);

    DefaultsSqlite defaults(folder);
    // A log's header (32 bytes) and one frame: what the first write would otherwise have had to flush
    // first is on disk before anyone writes.
    EXPECT_GT(QFileInfo(log).size(), 32) << "the log was made as the database opened";
    EXPECT_TRUE(defaults.notices().isEmpty());
    EXPECT_EQ(defaults.integer(QStringLiteral("key")), qint64(7));
    // In write-ahead mode the pages written while opening go to the log, and the database file
    // changes only at a checkpoint.
    EXPECT_EQ(readFile(database), before) << "the database file itself is left as it was";
    EXPECT_EQ(RawDatabase(database).text("PRAGMA user_version"), QByteArray::number(DefaultsSqlite::formatVersion));
    ASSERT_OK(defaults.setValue(QStringLiteral("key"), 8));
    EXPECT_EQ(DefaultsSqlite(folder).integer(QStringLiteral("key")), qint64(8));
}

TEST_F(DefaultsSqliteTest, aNewerFormatIsOnlyReadAndNeverChanged) {
    DefaultsSqlite(folder).setValue(QStringLiteral("key"), QStringLiteral("newer"));
    {
        // The block closes this connection, so the changed version is in the file itself before
        // its bytes are taken for comparison.
        RawDatabase raw(database);
        ASSERT_TRUE(raw.execute("PRAGMA user_version = 2"));
    }
    const QByteArray before = readFile(database);

    DefaultsSqlite defaults(folder);
    ASSERT_EQ(defaults.notices().size(), 1);
    EXPECT_TRUE(defaults.notices().front().contains(QStringLiteral("newer version")))
        << defaults.notices().front().toStdString();
    EXPECT_EQ(defaults.string(QStringLiteral("key")), QStringLiteral("newer"));
    // Each write answers the refusal itself, so its caller can say so at once.
    for (const auto& refused : {defaults.setValue(QStringLiteral("key"), QStringLiteral("older")),
                                defaults.setPersistentDomain({}), defaults.remove(QStringLiteral("key"))}) {
        // The three writes have already run, in the order listed, before this body is entered for
        // the first time.
        ASSERT_FALSE(refused.has_value());
        EXPECT_TRUE(refused.error().message.startsWith(QStringLiteral("The setting was not saved.")))
            << refused.error().message.toStdString();
    }
    EXPECT_FALSE(defaults.string(QStringLiteral("key"))) << "the last change, a removal, holds for this run";
    EXPECT_TRUE(defaults.unsavedChanges().has_value());
    // The message names the type and not the newer format, so the kind of the value has its own
    // refusal even where no write could succeed.
    EXPECT_TRUE(defaults.setValue(QStringLiteral("other"), QDateTime()).error().message.contains(QStringLiteral("QDateTime")))
        << "a value of a kind that cannot be stored is refused too";
    const auto synchronized = defaults.synchronize();
    ASSERT_FALSE(synchronized.has_value());
    EXPECT_TRUE(synchronized.error().message.startsWith(QStringLiteral("The setting was not saved.")))
        << synchronized.error().message.toStdString();
    EXPECT_FALSE(defaults.synchronize().has_value()) << "stays refused";
    EXPECT_FALSE(defaults.makeDurable().has_value()) << "nothing written here can be called durable";
    EXPECT_EQ(readFile(database), before);
    EXPECT_EQ(RawDatabase(database).text("PRAGMA user_version"), QByteArray("2"));
}

TEST_F(DefaultsSqliteTest, aFileThatCannotBeOpenedIsLeftAloneAndWritesAreRefused) {
    ASSERT_TRUE(QDir().mkpath(folder));
    // A FIFO must neither hang the store nor be replaced.
    ASSERT_EQ(::mkfifo(QFile::encodeName(database).constData(), 0600), 0);
    // Opening a FIFO in the plain way waits for its other end, so a store that did that would not
    // return from here.
    DefaultsSqlite defaults(folder);
    EXPECT_EQ(defaults.notices().size(), 1);
    EXPECT_FALSE(defaults.value(QStringLiteral("key")).has_value());
    defaults.setValue(QStringLiteral("key"), 1);

    struct stat status;
    // lstat looks at the entry itself and does not follow links, so a link to a FIFO would not
    // pass for the original one.
    ASSERT_EQ(::lstat(QFile::encodeName(database).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    const auto synchronized = defaults.synchronize();
    ASSERT_FALSE(synchronized.has_value());
    EXPECT_TRUE(synchronized.error().message.startsWith(QStringLiteral("The setting was not saved.")))
        << synchronized.error().message.toStdString();
    // The entry is no damaged database, so it must not be moved to a recovery name either.
    EXPECT_FALSE(QFile::exists(database + QStringLiteral(".recovery")));
}

TEST_F(DefaultsSqliteTest, aFolderThatCannotBeMadeKeepsWritesInMemoryUntilItCan) {
    // The folder's place is taken by a file, so nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    ASSERT_TRUE(writeFile(folder, "in the way"));
    DefaultsSqlite defaults(folder);

    defaults.setValue(QStringLiteral("key"), 1);
    EXPECT_EQ(defaults.integer(QStringLiteral("key")), qint64(1)) << "kept in memory until it can be saved";
    EXPECT_TRUE(defaults.unsavedChanges().has_value());
    const auto synchronized = defaults.synchronize();
    ASSERT_FALSE(synchronized.has_value());
    EXPECT_TRUE(synchronized.error().message.contains(QStringLiteral("cannot open its settings database")))
        << synchronized.error().message.toStdString();
    EXPECT_EQ(readFile(folder), QByteArray("in the way"));

    // The same store stays in use: its next write has to make the folder and open the database
    // without a restart.
    ASSERT_TRUE(QFile::remove(folder));
    defaults.setValue(QStringLiteral("key"), 2);
    EXPECT_EQ(defaults.integer(QStringLiteral("key")), qint64(2));
    // A second store has no share in the first one's memory, so the 2 must have been written to
    // disk.
    EXPECT_EQ(DefaultsSqlite(folder).integer(QStringLiteral("key")), qint64(2));
}

TEST(FakeDefaultsTest, failedWritesLeaveValuesAndAreReportedBySynchronize) {
    FakeDefaults defaults(QVariantMap{{QStringLiteral("kept"), 1}});
    EXPECT_EQ(defaults.integer(QStringLiteral("kept")), qint64(1));
    defaults.failWrites(PlatformError{QStringLiteral("The disk is full.")});
    defaults.setValue(QStringLiteral("kept"), 2);
    defaults.setPersistentDomain({});
    // The fake differs from DefaultsSqlite here: a failed write leaves the old value in effect,
    // and the new one is not held for later.
    EXPECT_EQ(defaults.integer(QStringLiteral("kept")), qint64(1));
    // Failed writes are counted as well: setValue and setPersistentDomain make 2.
    EXPECT_EQ(defaults.writeCount(), 2);

    const auto synchronized = defaults.synchronize();
    ASSERT_FALSE(synchronized.has_value());
    EXPECT_EQ(synchronized.error().message, QStringLiteral("The disk is full."));
    defaults.failWrites(std::nullopt);
    // Succeeds as soon as writes work again, although the refused 2 was not stored; only the later
    // write of 3 changes the value.
    EXPECT_OK(defaults.synchronize());
    defaults.setValue(QStringLiteral("kept"), 3);
    EXPECT_EQ(defaults.integer(QStringLiteral("kept")), qint64(3));
}

} // namespace
