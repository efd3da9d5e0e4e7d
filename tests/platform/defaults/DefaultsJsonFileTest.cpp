#include "platform/defaults/DefaultsJsonFile.h"

#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QVariantHash>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <thread>

using talvorn::platform::Defaults;
using talvorn::platform::DefaultsJsonFile;
using talvorn::platform::FakeDefaults;
using talvorn::platform::PlatformError;

namespace {

// A missing or unreadable file gives the same empty result as an empty one, so callers compare
// against non-empty bytes.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Truncates whatever was there but does not create folders, so tests call mkpath first. The QFile
// closes on return, which flushes the bytes before the caller goes on to read the path.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Equal in kind and in value, all the way down: QVariant's own == calls 1, 1.0 and true equal.
bool sameKindAndValue(const QVariant& a, const QVariant& b) {
    // The type comes first because the later branches convert: an int 3 and a qint64 3 count as
    // different here.
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        // NaN compares unequal even to itself, so two NaNs are accepted as a match and a NaN
        // against a number is not.
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) && std::isnan(y);
        // 0.0 == -0.0 is true, so only the sign bit tells whether a negative zero survived.
        return x == y && std::signbit(x) == std::signbit(y);
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        // Must precede the loop, which indexes both lists with the positions of the first.
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameKindAndValue(x[i], y[i]))
                return false;
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        // QVariantMap keeps its keys sorted, so insertion order does not matter. Once the key
        // lists match, y.value() below cannot fall back to an invalid default.
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it)
            if (!sameKindAndValue(it.value(), y.value(it.key())))
                return false;
        return true;
    }
    default:
        // Both sides have the same type by now, so the loose conversions of QVariant's == no
        // longer come into play.
        return a == b;
    }
}

// One round trip: given goes to setValue(), and stored is what must come back. The two differ
// where a backend normalizes the type, such as int to qint64.
struct KindCase {
    const char* key;
    QVariant given;
    QVariant stored; // what every backend hands back
};

// Built anew on each call, once to write and once to compare. The data.binary case has to stay
// first, because everyKindReadsBackAsStored takes its expected value from front().
QList<KindCase> kindCases() {
    // The explicit length keeps the zero bytes: without it the array would end at the first byte
    // and be empty. The high bytes also make it invalid as UTF-8.
    const QByteArray binary("\x00\xff\xfe\x80 bytes\x00", 11);
    const QByteArray json(R"({"part":"Menu bar","seconds":6.5,"recovered":false,"note":"ünïcode ✓"})");
    // A UTF-8 byte order mark followed by valid JSON. A text decoder may swallow the mark, so all
    // 5 bytes must return.
    const QByteArray byteOrderMark("\xEF\xBB\xBF{}", 5);
    QVariantMap nested{{QStringLiteral("flag"), true}, {QStringLiteral("count"), qint64(3)}};
    // 1, 1.0 and true stand side by side because a store that drops the kind would make them
    // indistinguishable. The nested map checks that kinds are kept below the first level too.
    QVariantList mixed{QVariant(qint64(1)),
                       QVariant(1.0),
                       QVariant(true),
                       QVariant(QStringLiteral("one")),
                       QVariant(QByteArray("\x01\x02", 2)),
                       QVariant(nested)};
    // Integers of other widths come back as qint64, float as double, string lists as variant lists
    // and hashes as maps. 9007199254740993 is 2^53 + 1, which a double would round to
    // 9007199254740992, so it fails if integers pass through floating point. 0.5f is exact in both
    // float and double, so widening it changes nothing.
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

// A writer and a reader over the same domain; for the file they are separate instances, so the
// reader really takes what the writer put on disk.
struct Backends {
    std::shared_ptr<Defaults> writer;
    std::shared_ptr<Defaults> reader;
};

// The parameter is a factory rather than a ready pair, so each test builds its own backends by
// calling GetParam()().
class DefaultsKinds : public ::testing::TestWithParam<std::function<Backends()>> {};

TEST_P(DefaultsKinds, everyKindReadsBackAsStored) {
    Backends backends = GetParam()();
    for (const KindCase& kind : kindCases())
        backends.writer->setValue(QString::fromLatin1(kind.key), kind.given);
    ASSERT_OK(backends.writer->synchronize());

    for (const KindCase& kind : kindCases()) {
        const auto read = backends.reader->value(QString::fromLatin1(kind.key));
        // Stops the test here, since the next check dereferences the optional.
        ASSERT_TRUE(read.has_value()) << kind.key;
        EXPECT_TRUE(sameKindAndValue(*read, kind.stored))
            << kind.key << ": read " << read->typeName() << " " << read->toString().toStdString();
    }
    // Reads the same bytes through the whole-domain call, which must agree with value() on the
    // kind.
    EXPECT_TRUE(
        sameKindAndValue(QVariant(backends.reader->persistentDomain().value(QStringLiteral("data.binary"))),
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
    // The bytes {} would be valid text, but they were stored as data, and string() does not
    // convert them. A wrong kind and an absent key look alike to the caller: both give an empty
    // optional.
    EXPECT_FALSE(backends.reader->string(QStringLiteral("record")).has_value());
    EXPECT_FALSE(backends.reader->integer(QStringLiteral("absent")).has_value());
}

TEST_P(DefaultsKinds, valuesOfOtherKindsAreNotStoredAndLeaveTheOldValue) {
    Backends backends = GetParam()();
    backends.writer->setValue(QStringLiteral("key"), QStringLiteral("kept"));
    backends.writer->setValue(QStringLiteral("key"), QDateTime::currentDateTime());
    // An invalid QVariant is ignored like other unsupported values; it does not act as a removal.
    backends.writer->setValue(QStringLiteral("key"), QVariant());
    // 18446744073709551615 is above the qint64 maximum of 9223372036854775807, so it is refused,
    // whereas the small unsigned 7 in kindCases() is stored as an integer.
    backends.writer->setValue(QStringLiteral("key"), std::numeric_limits<quint64>::max());
    // One unsupported element rejects the whole list; storing just the 1 would replace the old
    // value and fail the check below.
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

    // Replacement drops b, which the new map does not mention. The unsupported date under d is
    // left out on its own while c is still stored, unlike a list, where one bad element rejects
    // everything.
    backends.writer->setPersistentDomain(
        QVariantMap{{QStringLiteral("c"), QStringLiteral("three")}, {QStringLiteral("d"), QDateTime()}});
    const QVariantMap domain = backends.reader->persistentDomain();
    EXPECT_EQ(domain.keys(), QStringList{QStringLiteral("c")});
    EXPECT_EQ(backends.reader->string(QStringLiteral("c")), QStringLiteral("three"));
}

INSTANTIATE_TEST_SUITE_P(Backends, DefaultsKinds,
                         ::testing::Values(
                             [] {
                                 // The two instances share nothing but this folder path.
                                 const QString folder =
                                     talvorn::testing::temporaryFolder() + QStringLiteral("/config");
                                 return Backends{std::make_shared<DefaultsJsonFile>(folder),
                                                 std::make_shared<DefaultsJsonFile>(folder)};
                             },
                             [] {
                                 // Writer and reader are the same object here, so both work on one
                                 // set of values.
                                 auto fake = std::make_shared<FakeDefaults>();
                                 return Backends{fake, fake};
                             }),
                         [](const ::testing::TestParamInfo<std::function<Backends()>>& info) {
                             // The index follows the order of the factories above: 0 is the file,
                             // 1 the fake. A third backend needs a name of its own here, as
                             // GoogleTest requires unique parameter names.
                             return info.index == 0 ? std::string("JsonFile") : std::string("Fake");
                         });

// Collects the messages of the defaults' log category while it lives, and restores the handler.
class CapturedReports {
public:
    // Qt takes a plain function pointer as handler, so the state has to be static. That allows one
    // living instance at a time: a second would save handle itself as the previous handler, and
    // the original would be lost.
    CapturedReports() { s_previous = qInstallMessageHandler(&CapturedReports::handle); }
    ~CapturedReports() { qInstallMessageHandler(s_previous); }

    // Hands over the messages and empties the list, so each call returns only what arrived since
    // the last one. Tests rely on this to count the reports of a single step.
    QStringList take() {
        QMutexLocker lock(&s_mutex);
        return std::exchange(s_messages, {});
    }

private:
    // Messages of other categories are discarded rather than passed to the previous handler, so
    // they stay unseen while an instance lives.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (qstrcmp(context.category, "app.talvorn.mac.Defaults") != 0)
            return;
        // Qt calls the handler on the thread that logs, so the list is locked here as in take().
        QMutexLocker lock(&s_mutex);
        s_messages.append(message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_messages;
};

class DefaultsJsonFileTest : public ::testing::Test {
protected:
    // Only a path: nothing is created here, and tests that place a file themselves make the folder
    // first.
    QString folder = talvorn::testing::temporaryFolder() + QStringLiteral("/TALVORN");
    // Has to be declared after folder, since member initializers run in declaration order.
    QString file = folder + QStringLiteral("/app.talvorn.mac.json");
};

TEST_F(DefaultsJsonFileTest, writesOneReadableFileBeforeReturning) {
    DefaultsJsonFile defaults(folder);
    EXPECT_EQ(defaults.filePath(), file);
    EXPECT_FALSE(QFile::exists(folder)) << "nothing is created before the first write";

    defaults.setValue(QStringLiteral("talvorn.unfinishedLaunches.v1"), 1);
    defaults.setValue(QStringLiteral("talvorn.hang.open.v1"), QByteArray(R"({"part":"Menu bar"})"));
    // 0xff cannot occur in UTF-8, so these bytes cannot be written as text. FF 00 splits into the
    // 6-bit groups 63, 48 and 0, which Base64 writes as /wA plus one padding sign.
    defaults.setValue(QStringLiteral("blob"), QByteArray("\xff\x00", 2));

    // On disk already, without synchronize(): a kill now must not lose the counter.
    const QByteArray text = readFile(file);
    EXPECT_TRUE(text.contains(R"("talvorn.unfinishedLaunches.v1")"));
    EXPECT_TRUE(text.contains(R"("text": "{\"part\":\"Menu bar\"}")")) << "JSON data stays readable:\n"
                                                                       << text.toStdString();
    EXPECT_TRUE(text.contains(R"("base64": "/wA=")"));
    // The lock file stays beside the settings file after the writes; hidden files are listed too,
    // so a leftover temporary file with a leading dot would show.
    EXPECT_EQ(
        QDir(folder).entryList(QDir::Files | QDir::Hidden),
        (QStringList{QStringLiteral("app.talvorn.mac.json"), QStringLiteral("app.talvorn.mac.json.lock")}))
        << "no temporary file is left behind";
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: folder and file are open to
    // their owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(DefaultsJsonFileTest, anotherInstanceSeesEveryWriteAtOnce) {
    DefaultsJsonFile first(folder);
    DefaultsJsonFile second(folder);
    // Reads before the file exists, so the second instance must not hold on to this absence once
    // the first one writes.
    EXPECT_FALSE(second.value(QStringLiteral("counter")).has_value());

    // Values of equal size written in quick succession: the change must be noticed all the same.
    for (int i = 1; i <= 9; ++i) {
        // Stopping at 9 keeps the number one digit long, so the file size does not give the change
        // away.
        first.setValue(QStringLiteral("counter"), i);
        ASSERT_EQ(second.integer(QStringLiteral("counter")), qint64(i));
    }
    second.remove(QStringLiteral("counter"));
    EXPECT_FALSE(first.value(QStringLiteral("counter")).has_value());
    second.setValue(QStringLiteral("other"), true);
    // The first instance has to take in the key just written by the second before it saves;
    // writing back an older view would lose it.
    first.setValue(QStringLiteral("mine"), true);
    EXPECT_EQ(second.persistentDomain().keys(),
              (QStringList{QStringLiteral("mine"), QStringLiteral("other")}));
}

TEST_F(DefaultsJsonFileTest, concurrentWritersLoseNoKeys) {
    // Two instances with two threads each make writers compete both inside one object and between
    // objects that share only the file.
    DefaultsJsonFile first(folder);
    DefaultsJsonFile second(folder);
    constexpr int writersPerInstance = 2;
    constexpr int keysPerWriter = 40;

    std::vector<std::thread> writers;
    for (DefaultsJsonFile* defaults : {&first, &second}) {
        for (int writer = 0; writer < writersPerInstance; ++writer) {
            // The loop variables are captured by value, because they change or end while the
            // threads run. Instance letter, writer number and index make each key unique, as in
            // b.1.39.
            writers.emplace_back([defaults, writer, instance = defaults == &first ? 'a' : 'b'] {
                for (int i = 0; i < keysPerWriter; ++i)
                    defaults->setValue(
                        QStringLiteral("%1.%2.%3").arg(QChar::fromLatin1(instance)).arg(writer).arg(i), i);
            });
        }
    }
    // Joining comes before the checks and before the instances the threads point to are destroyed.
    for (std::thread& writer : writers)
        writer.join();

    DefaultsJsonFile reader(folder);
    const QVariantMap domain = reader.persistentDomain();
    // 2 instances with 2 writers of 40 keys make 160. A write based on an outdated copy of the
    // file would drop keys and lower the count.
    EXPECT_EQ(domain.size(), 2 * writersPerInstance * keysPerWriter);
    EXPECT_EQ(reader.integer(QStringLiteral("b.1.39")), qint64(39));
    EXPECT_OK(first.synchronize());
    EXPECT_OK(second.synchronize());
}

TEST_F(DefaultsJsonFileTest, damagedFileIsNeverOverwrittenButKeptAside) {
    // Valid JSON up to the point where it breaks off, as after an interrupted write.
    const QByteArray damaged("{\"format\": 1, \"values\": {\"talvorn.enabledModules\": ");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFile(file, damaged));

    CapturedReports reports;
    DefaultsJsonFile defaults(folder);
    EXPECT_FALSE(defaults.value(QStringLiteral("talvorn.enabledModules")).has_value());
    EXPECT_TRUE(defaults.persistentDomain().isEmpty());
    EXPECT_FALSE(defaults.value(QStringLiteral("talvorn.enabledModules")).has_value());
    const QStringList reported = reports.take();
    ASSERT_EQ(reported.size(), 1) << "a damaged file is reported once, not on every read";
    EXPECT_TRUE(reported.front().startsWith(QStringLiteral("The settings file is damaged:")))
        << reported.front().toStdString();
    // Reading alone is enough for synchronize() to fail, and the message has to name the file's
    // path.
    const auto synchronized = defaults.synchronize();
    ASSERT_FALSE(synchronized.has_value());
    EXPECT_TRUE(synchronized.error().message.contains(file)) << synchronized.error().message.toStdString();
    EXPECT_EQ(readFile(file), damaged) << "reading leaves the file as it is";

    // The first write moves the damaged bytes to the recovery name, then starts a new file that
    // holds this key alone.
    defaults.setValue(QStringLiteral("talvorn.unfinishedLaunches.v1"), 1);
    EXPECT_EQ(readFile(file + QStringLiteral(".recovery")), damaged);
    EXPECT_EQ(reports.take().size(), 1) << "keeping the file aside is reported";
    EXPECT_EQ(DefaultsJsonFile(folder).persistentDomain().keys(),
              QStringList{QStringLiteral("talvorn.unfinishedLaunches.v1")});
    EXPECT_OK(defaults.synchronize());

    // A second damaged file never replaces the first recovery copy.
    const QByteArray damagedAgain("not json at all");
    ASSERT_TRUE(writeFile(file, damagedAgain));
    // The damaged file reads as empty, so the key stored earlier counts as absent, and there is
    // nothing to remove.
    defaults.remove(QStringLiteral("talvorn.unfinishedLaunches.v1"));
    EXPECT_EQ(readFile(file), damagedAgain) << "removing an absent key writes nothing";
    defaults.setValue(QStringLiteral("key"), true);
    EXPECT_EQ(readFile(file + QStringLiteral(".recovery")), damaged);
    // The first recovery name is taken, so the second copy gets a numbered one and both sets of
    // bytes survive.
    EXPECT_EQ(readFile(file + QStringLiteral(".recovery-2")), damagedAgain);
    EXPECT_EQ(defaults.boolean(QStringLiteral("key")), true);
}

TEST_F(DefaultsJsonFileTest, malformedValuesMakeTheWholeFileDamaged) {
    ASSERT_TRUE(QDir().mkpath(folder));
    // One defect each: a fraction as integer, a string as bool, invalid Base64, an unknown type
    // inside an array, another format number, and a list at the top level. The first also holds a
    // valid entry, ok, which must not be readable beside the bad one.
    const QList<QByteArray> documents{
        R"({"format": 1, "values": {"ok": {"type": "bool", "value": true}, "bad": {"type": "integer", "value": 1.5}}})",
        R"({"format": 1, "values": {"bad": {"type": "bool", "value": "yes"}}})",
        R"({"format": 1, "values": {"bad": {"type": "data", "base64": "!!"}}})",
        R"({"format": 1, "values": {"bad": {"type": "array", "value": [{"type": "date", "value": 0}]}}})",
        R"({"format": 2, "values": {}})",
        R"([1, 2])",
    };
    for (const QByteArray& document : documents) {
        ASSERT_TRUE(writeFile(file, document));
        DefaultsJsonFile defaults(folder);
        EXPECT_FALSE(defaults.value(QStringLiteral("ok")).has_value()) << document.toStdString();
        // Carries the test for the later documents, which have no ok key and would pass the check
        // above anyway.
        EXPECT_FALSE(defaults.synchronize().has_value()) << document.toStdString();
    }
}

TEST_F(DefaultsJsonFileTest, unreadableFileIsLeftAloneAndWritesAreRefused) {
    ASSERT_TRUE(QDir().mkpath(folder));
    // A FIFO must neither hang the reader nor be replaced.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    DefaultsJsonFile defaults(folder);
    // A plain blocking open of a FIFO for reading waits until some process opens it for writing,
    // and none does here, so a reader that did so would hang on this line.
    EXPECT_FALSE(defaults.value(QStringLiteral("key")).has_value());
    defaults.setValue(QStringLiteral("key"), 1);

    struct stat status;
    // Looks at the directory entry without opening it, so the check cannot block and would notice
    // a replacement by a regular file.
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    const auto synchronized = defaults.synchronize();
    ASSERT_FALSE(synchronized.has_value());
    EXPECT_TRUE(synchronized.error().message.startsWith(QStringLiteral("The setting was not saved.")))
        << synchronized.error().message.toStdString();
    // Setting aside is for damaged content that could be read; a file that cannot be read stays in
    // place and the write is refused instead.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".recovery")));
}

TEST_F(DefaultsJsonFileTest, failedWriteKeepsOldValuesAndIsReportedOnce) {
    // The folder's place is taken by a file, so nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    ASSERT_TRUE(writeFile(folder, "in the way"));
    DefaultsJsonFile defaults(folder);

    defaults.setValue(QStringLiteral("key"), 1);
    // The value must not linger in memory after the disk write failed, or readers would see a
    // setting that is gone after a restart.
    EXPECT_FALSE(defaults.value(QStringLiteral("key")).has_value());
    const auto synchronized = defaults.synchronize();
    ASSERT_FALSE(synchronized.has_value());
    EXPECT_TRUE(
        synchronized.error().message.startsWith(QStringLiteral("TALVORN could not save its settings")))
        << synchronized.error().message.toStdString();
    // The first synchronize() handed over the error and cleared it, so this one succeeds although
    // the folder still cannot be created.
    EXPECT_OK(defaults.synchronize());
    EXPECT_EQ(readFile(folder), QByteArray("in the way"));
}

TEST(FakeDefaultsTest, failedWritesLeaveValuesAndAreReportedBySynchronize) {
    FakeDefaults defaults(QVariantMap{{QStringLiteral("kept"), 1}});
    EXPECT_EQ(defaults.integer(QStringLiteral("kept")), qint64(1));
    defaults.failWrites(PlatformError{QStringLiteral("The disk is full.")});
    defaults.setValue(QStringLiteral("kept"), 2);
    // Replacing the whole domain has to fail like a single write; otherwise the empty map would
    // erase kept.
    defaults.setPersistentDomain({});
    EXPECT_EQ(defaults.integer(QStringLiteral("kept")), qint64(1));
    // Failed attempts count as writes, while the values given to the constructor do not.
    EXPECT_EQ(defaults.writeCount(), 2);

    const auto synchronized = defaults.synchronize();
    ASSERT_FALSE(synchronized.has_value());
    EXPECT_EQ(synchronized.error().message, QStringLiteral("The disk is full."));
    // An empty optional ends the failure mode, after which synchronize() has no error left to
    // report and writes take effect again.
    defaults.failWrites(std::nullopt);
    EXPECT_OK(defaults.synchronize());
    defaults.setValue(QStringLiteral("kept"), 3);
    EXPECT_EQ(defaults.integer(QStringLiteral("kept")), qint64(3));
}

} // namespace
