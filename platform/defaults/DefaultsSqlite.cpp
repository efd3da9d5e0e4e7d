#include "platform/defaults/DefaultsSqlite.h"

#include "platform/defaults/DefaultsFiles.h"
#include "platform/defaults/DefaultsJsonCodec.h"
#include "platform/defaults/DefaultsRowCodec.h"
#include "platform/files/FileWriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace talvorn::platform {

namespace {

Q_LOGGING_CATEGORY(lcDefaults, "talvorn.Defaults")

constexpr int busyTimeoutMilliseconds = 10000;

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

using DefaultsFiles::encoded;
using DefaultsFiles::freeName;
using DefaultsFiles::notADatabase;
using DefaultsFiles::openRetrying;
using DefaultsFiles::pathExists;
using DefaultsFiles::readEarlierFile;
using DefaultsFiles::renameNoReplace;
using DefaultsFiles::syncFolder;

QByteArrayView columnBytes(sqlite3_stmt* row, int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(row, column));
    return QByteArrayView(bytes, bytes ? sqlite3_column_bytes(row, column) : 0);
}

// SQLite says "disk I/O error" when a full disk refuses the log it makes at open; the folder's file
// system tells the real cause.
QString withDiskFull(const QString& folder, const QString& reason) {
    struct statvfs volume;
    if (::statvfs(encoded(folder).constData(), &volume) == 0 && volume.f_bavail == 0)
        return QStringLiteral("the disk is full");
    return reason;
}

QString notWritable(const QString& path, const QString& reason) {
    return QStringLiteral("The settings database %1 cannot be written to (%2), so TALVORN reads it but cannot save "
                          "changes to settings. Check that the disk has free space and that the file and its folder "
                          "can be written to.")
        .arg(path, reason);
}

bool storesValue(const QVariant& stored, const DefaultsRowCodec::Encoded& wanted) {
    const DefaultsRowCodec::Encoded current = DefaultsRowCodec::encode(stored);
    return current.type == wanted.type && current.bytes == wanted.bytes;
}

} // namespace

struct DefaultsSqlite::Failure {
    int code = SQLITE_ERROR;
    QString reason;

    bool damaged() const { return (code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT; }
};

struct DefaultsSqlite::Connection {
    sqlite3* db = nullptr;
    Statement dataVersion;
    Statement selectAll;
    Statement upsert;
    Statement erase;
    Statement copy;
    Statement begin;
    Statement commit;
    Statement rollback;

    ~Connection() {
        for (Statement* statement :
             {&dataVersion, &selectAll, &upsert, &erase, &copy, &begin, &commit, &rollback})
            statement->reset();
        sqlite3_close_v2(db);
    }

    Failure failure(int code) const {
        return Failure{code, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code))};
    }

    std::expected<void, Failure> execute(const char* sql) const {
        const int result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (result != SQLITE_OK)
            return std::unexpected(failure(result));
        return {};
    }

    std::expected<void, Failure> run(sqlite3_stmt* statement) const {
        const int result = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (result != SQLITE_DONE && result != SQLITE_ROW)
            return std::unexpected(failure(result));
        return {};
    }

    // The first column of the first row of `sql`, as an integer or as text.
    std::expected<sqlite3_int64, Failure> integer(const char* sql) const {
        return firstColumn(sql, [](sqlite3_stmt* statement) { return sqlite3_column_int64(statement, 0); });
    }

    std::expected<QByteArray, Failure> text(const char* sql) const {
        return firstColumn(sql, [](sqlite3_stmt* statement) { return columnBytes(statement, 0).toByteArray(); });
    }

    template <typename Read>
    auto firstColumn(const char* sql, Read read) const -> std::expected<decltype(read(nullptr)), Failure> {
        sqlite3_stmt* raw = nullptr;
        int result = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
        Statement statement(raw);
        if (result != SQLITE_OK)
            return std::unexpected(failure(result));
        result = sqlite3_step(statement.get());
        if (result != SQLITE_ROW)
            return std::unexpected(failure(result == SQLITE_DONE ? SQLITE_ERROR : result));
        return read(statement.get());
    }

    std::expected<Statement, Failure> prepare(const char* sql) const {
        sqlite3_stmt* raw = nullptr;
        const int result = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        Statement statement(raw);
        if (result != SQLITE_OK)
            return std::unexpected(failure(result));
        return statement;
    }

    std::expected<void, Failure> prepareAll() {
        const std::pair<Statement*, const char*> statements[] = {
            {&dataVersion, "PRAGMA data_version"},
            {&selectAll, "SELECT key, type, value FROM settings"},
            {&upsert, "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3) "
                      "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"},
            {&erase, "DELETE FROM settings WHERE key = ?1"},
            {&copy,
             "INSERT INTO settings (key, type, value) SELECT ?1, type, value FROM settings WHERE key = ?2"},
            {&begin, "BEGIN IMMEDIATE"},
            {&commit, "COMMIT"},
            {&rollback, "ROLLBACK"},
        };
        for (const auto& [statement, sql] : statements) {
            auto prepared = prepare(sql);
            if (!prepared)
                return std::unexpected(prepared.error());
            *statement = *std::move(prepared);
        }
        return {};
    }
};

namespace {

void bindText(sqlite3_stmt* statement, int index, const QByteArray& bytes) {
    // A null pointer would bind NULL instead of empty text.
    sqlite3_bind_text64(statement, index, bytes.isEmpty() ? "" : bytes.constData(),
                        sqlite3_uint64(bytes.size()), SQLITE_STATIC, SQLITE_UTF8);
}

void bindValue(sqlite3_stmt* statement, int index, const DefaultsRowCodec::Encoded& value) {
    if (value.text)
        bindText(statement, index, value.bytes);
    else if (value.bytes.isEmpty())
        sqlite3_bind_zeroblob(statement, index, 0);
    else
        sqlite3_bind_blob64(statement, index, value.bytes.constData(), sqlite3_uint64(value.bytes.size()),
                            SQLITE_STATIC);
}

} // namespace

DefaultsSqlite::DefaultsSqlite(QString folder)
    : m_folder(QDir::cleanPath(std::move(folder)))
    , m_path(m_folder + QStringLiteral("/settings.sqlite3"))
    , m_jsonPath(m_folder + QStringLiteral("/app.talvorn.mac.json")) {
    std::lock_guard lock(m_mutex);
    openLocked();
    if (m_state == State::Unavailable)
        noticeLocked(m_problem);
}

DefaultsSqlite::~DefaultsSqlite() {
    // The last chance for changes the disk refused earlier: the fault may have gone since.
    std::lock_guard lock(m_mutex);
    if (m_pending.isEmpty())
        return;
    const auto flushed = flushLocked();
    if (flushed)
        return;
    // Only what was kept aside with the value it still has is safe; a change after that is not.
    qsizetype kept = 0;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        if (const auto aside = m_keptAside.constFind(it.key()); aside != m_keptAside.cend() && *aside == *it)
            ++kept;
    const qsizetype lost = m_pending.size() - kept;
    QString said = flushed.error().message;
    if (kept > 0)
        said += QStringLiteral(" The last %1 changed settings of this run are kept aside in %2, and TALVORN applies "
                               "them at its next start.")
                    .arg(kept)
                    .arg(m_keptAsideWhere);
    if (lost > 0)
        said += kept > 0 ? QStringLiteral(" %1 changed after that and are lost.").arg(lost)
                         : QStringLiteral(" The last %1 changed settings of this run are lost.").arg(lost);
    qCWarning(lcDefaults).noquote() << said;
}

std::optional<QVariant> DefaultsSqlite::value(const QString& key) const {
    std::lock_guard lock(m_mutex);
    refreshLocked();
    if (const auto pending = m_pending.constFind(key); pending != m_pending.cend())
        return *pending;
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

QVariantMap DefaultsSqlite::persistentDomain() const {
    std::lock_guard lock(m_mutex);
    refreshLocked();
    return overlaidLocked();
}

QStringList DefaultsSqlite::notices() const {
    std::lock_guard lock(m_mutex);
    return m_notices;
}

std::expected<void, PlatformError> DefaultsSqlite::setValue(const QString& key, const QVariant& value) {
    const auto normal = Defaults::normalized(value);
    if (!normal) {
        const QString sentence = QStringLiteral("The setting “%1” was not saved: a value of kind %2 cannot be stored.")
                                     .arg(key, QString::fromLatin1(value.typeName()));
        qCWarning(lcDefaults).noquote() << sentence;
        return std::unexpected(PlatformError{sentence});
    }
    return change([&] { m_pending.insert(key, *normal); });
}

std::expected<void, PlatformError> DefaultsSqlite::remove(const QString& key) {
    return change([&] { m_pending.insert(key, std::nullopt); });
}

std::expected<void, PlatformError> DefaultsSqlite::setPersistentDomain(const QVariantMap& domain) {
    QVariantMap normalized;
    for (auto it = domain.cbegin(); it != domain.cend(); ++it) {
        if (const auto normal = Defaults::normalized(it.value()))
            normalized.insert(it.key(), *normal);
        else
            qCWarning(lcDefaults).noquote()
                << QStringLiteral("The setting “%1” was not saved: a value of kind %2 cannot be stored.")
                       .arg(it.key(), QString::fromLatin1(it.value().typeName()));
    }
    return change([&] {
        // A row that cannot be read was never seen by the caller, so a domain that leaves its key out
        // says nothing about it: it stays (it is in no cache). One the domain names is kept aside
        // before it is replaced, when the pending change is written.
        refreshLocked();
        const QVariantMap current = overlaidLocked();
        for (auto it = current.cbegin(); it != current.cend(); ++it)
            if (!normalized.contains(it.key()))
                m_pending.insert(it.key(), std::nullopt);
        for (auto it = normalized.cbegin(); it != normalized.cend(); ++it) {
            const auto held = current.constFind(it.key());
            if (held != current.cend() && !m_undecodable.contains(it.key()) &&
                storesValue(*held, DefaultsRowCodec::encode(it.value())))
                continue;
            m_pending.insert(it.key(), it.value());
        }
    });
}

std::optional<PlatformError> DefaultsSqlite::unsavedChanges() const {
    std::lock_guard lock(m_mutex);
    if (m_pending.isEmpty())
        return std::nullopt;
    return m_unsaved;
}

std::expected<void, PlatformError> DefaultsSqlite::saveUnsavedChanges() {
    return change([] {});
}

QMap<QString, std::optional<QVariant>> DefaultsSqlite::unsavedValues() const {
    std::lock_guard lock(m_mutex);
    return m_pending;
}

void DefaultsSqlite::keptAside(const QMap<QString, std::optional<QVariant>>& values, const QString& where) {
    std::lock_guard lock(m_mutex);
    m_keptAside = values;
    m_keptAsideWhere = where;
}

void DefaultsSqlite::setSaveObserver(std::function<void()> observer) {
    std::lock_guard lock(m_observerMutex);
    m_observer = std::move(observer);
}

void DefaultsSqlite::tellObserver() {
    std::lock_guard lock(m_observerMutex);
    if (m_observer)
        m_observer();
}

QVariantMap DefaultsSqlite::overlaidLocked() const {
    QVariantMap values = m_values;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (*it)
            values.insert(it.key(), **it);
        else
            values.remove(it.key());
    }
    return values;
}

std::expected<void, PlatformError> DefaultsSqlite::synchronize() {
    std::unique_lock lock(m_mutex);
    if (!m_pending.isEmpty()) {
        (void)flushLocked();
        lock.unlock();
        tellObserver();
        lock.lock();
    }
    if (m_state == State::Unavailable)
        openLocked();
    if (m_connection) {
        if (auto loaded = loadLocked(); !loaded)
            return std::unexpected(readError(loaded.error().reason));
    }
    if (m_writeFailure) {
        PlatformError failure = *std::move(m_writeFailure);
        m_writeFailure.reset();
        return std::unexpected(failure);
    }
    if (m_state != State::Writable)
        return std::unexpected(PlatformError{m_problem});
    return {};
}

std::expected<void, PlatformError> DefaultsSqlite::makeDurable() {
    std::lock_guard lock(m_mutex);
    if (m_state != State::Writable || !m_connection)
        return std::unexpected(writeError(m_problem));
    // The first column answers whether a reader or writer kept the checkpoint from finishing.
    const auto busy = m_connection->integer("PRAGMA wal_checkpoint(FULL)");
    if (!busy)
        return std::unexpected(writeError(busy.error().reason));
    if (*busy != 0)
        return std::unexpected(writeError(QStringLiteral("another program is using the settings")));
    return {};
}

void DefaultsSqlite::openLocked() {
    m_connection.reset();
    m_values.clear();
    m_undecodable.clear();
    m_dataVersion = -1;
    auto opened = openOrMoveAsideLocked();
    if (opened)
        return;
    m_connection.reset();
    m_values.clear();
    m_undecodable.clear();
    m_state = State::Unavailable;
    m_problem = opened.error().message;
}

std::expected<void, PlatformError> DefaultsSqlite::openOrMoveAsideLocked() {
    const auto unavailable = [&](const QString& reason, bool full = false) {
        // A full disk is named as such: no permission would help there.
        if (full || withDiskFull(m_folder, reason) != reason)
            return std::unexpected(PlatformError{
                QStringLiteral("TALVORN cannot open its settings database %1 because the disk is full. Free "
                               "some space on that disk.")
                    .arg(m_path)});
        return std::unexpected(PlatformError{
            QStringLiteral("TALVORN cannot open its settings database %1 (%2), so it leaves the file as it "
                           "is. Check the file and its permissions.")
                .arg(m_path, reason)});
    };
    if (!QFileInfo(m_folder).isDir()) {
        QDir().mkpath(QFileInfo(m_folder).absolutePath());
        if (::mkdir(encoded(m_folder).constData(), 0700) != 0 && errno != EEXIST)
            return unavailable(qt_error_string(errno));
    }
    // SQLite would open a FIFO or a device in the database's place and wait on it.
    struct stat status;
    if (::lstat(encoded(m_path).constData(), &status) == 0 && !S_ISREG(status.st_mode))
        return unavailable(QStringLiteral("it is not a regular file"));

    if (const auto damage = notADatabase(m_path)) {
        if (auto moved = moveAsideLocked(*damage); !moved)
            return std::unexpected(moved.error());
    }
    auto tried = tryOpenLocked();
    if (!tried && tried.error().damaged()) {
        // Closing the last connection would checkpoint the log into the damaged file and delete it:
        // both are kept aside as they are.
        if (m_connection && m_connection->db)
            sqlite3_db_config(m_connection->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        m_connection.reset();
        if (auto moved = moveAsideLocked(tried.error().reason); !moved)
            return std::unexpected(moved.error());
        tried = tryOpenLocked();
    }
    if (!tried && (tried.error().code & 0xff) != SQLITE_BUSY && tryReadOnlyLocked(withDiskFull(m_folder, tried.error().reason)))
        return {};
    if (!tried)
        return unavailable(tried.error().reason, (tried.error().code & 0xff) == SQLITE_FULL);
    return {};
}

bool DefaultsSqlite::tryReadOnlyLocked(const QString& reason) {
    // A database in a folder that cannot be written cannot make the index of its log, so SQLite will
    // not read it as it is. Taken as unchanging, it is read all the same; not when a log holds commits
    // the file does not have yet, which that reading would miss.
    struct stat log;
    if (::lstat(encoded(m_path + QStringLiteral("-wal")).constData(), &log) == 0 && log.st_size > 0)
        return false;
    m_connection = std::make_unique<Connection>();
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(m_path, "/") + "?immutable=1";
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    const bool opened = sqlite3_open_v2(uri.constData(), &m_connection->db, flags, nullptr) == SQLITE_OK;
    using Version = std::expected<sqlite3_int64, Failure>;
    const Version version = opened ? m_connection->integer("PRAGMA user_version") : Version(std::unexpected(Failure{}));
    const Version dataVersion = version && *version == formatVersion && m_connection->prepareAll()
                                    ? m_connection->integer("PRAGMA data_version")
                                    : Version(std::unexpected(Failure{}));
    if (!dataVersion || !loadLocked()) {
        m_connection.reset();
        return false;
    }
    m_dataVersion = *dataVersion;
    m_state = State::ReadOnly;
    m_problem = notWritable(m_path, reason);
    noticeLocked(m_problem);
    return true;
}

std::expected<void, DefaultsSqlite::Failure> DefaultsSqlite::tryOpenLocked() {
    const auto connect = [&](int flags) -> std::expected<void, Failure> {
        m_connection = std::make_unique<Connection>();
        const int result = sqlite3_open_v2(encoded(m_path).constData(), &m_connection->db,
                                           flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (result != SQLITE_OK)
            return std::unexpected(m_connection->failure(result));
        sqlite3_extended_result_codes(m_connection->db, 1);
        // Writers of other connections hold the lock for a few milliseconds; waiting without end for
        // one that is stuck would hang our caller, often the main thread.
        sqlite3_busy_timeout(m_connection->db, busyTimeoutMilliseconds);
        return {};
    };

    struct stat status;
    // An earlier settings file taken in is the user's: its copy here is flushed before it is set aside.
    const bool brandNew = (::lstat(encoded(m_path).constData(), &status) != 0 || status.st_size == 0) &&
                          !QFileInfo::exists(m_jsonPath);
    bool makeLog = false;
    // Made private before SQLite makes it, which would take the umask's wider mode; its log and its
    // shared-memory index take the database's own mode when SQLite makes them.
    if (const int made = ::open(encoded(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        made >= 0)
        ::close(made);
    if (auto connected = connect(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); !connected)
        return connected;
    const auto version = m_connection->integer("PRAGMA user_version");
    if (!version)
        return std::unexpected(version.error());

    if (sqlite3_db_readonly(m_connection->db, "main") == 1 && *version >= formatVersion) {
        // SQLite opens a file it may not write read-only without saying so: what it holds is read,
        // and the user is told that changes stay in memory.
        m_state = State::ReadOnly;
        m_problem = notWritable(m_path, QStringLiteral("it is read-only"));
        noticeLocked(m_problem);
    } else if (*version > formatVersion) {
        if (auto connected = connect(SQLITE_OPEN_READONLY); !connected)
            return connected;
        m_state = State::ReadOnly;
        m_problem =
            QStringLiteral("The settings database %1 was written by a newer version of TALVORN, so this "
                           "version only reads it and does not save changes to settings.")
                .arg(m_path);
        noticeLocked(m_problem);
    } else {
        // A file made just now holds nothing yet that a crash could lose: a half-written one is found
        // damaged at the next start and set aside like any other. Its creation (the switch to the
        // log, the table) goes without the five or so disk flushes that would otherwise hold up the
        // first window; what is written after it is flushed as usual.
        if (brandNew)
            if (auto unsynchronised = m_connection->execute("PRAGMA synchronous = OFF"); !unsynchronised)
                return unsynchronised;
        const auto mode = m_connection->text("PRAGMA journal_mode = WAL");
        if (!mode)
            return std::unexpected(mode.error());
        if (mode->compare("wal", Qt::CaseInsensitive) != 0)
            return std::unexpected(
                Failure{SQLITE_ERROR, QStringLiteral("it cannot use write-ahead logging")});
        if (!brandNew)
            if (auto synchronous = m_connection->execute("PRAGMA synchronous = NORMAL"); !synchronous)
                return synchronous;
        if (*version < formatVersion)
            if (auto created = createLocked(); !created)
                return created;
        if (brandNew)
            if (auto synchronous = m_connection->execute("PRAGMA synchronous = NORMAL"); !synchronous)
                return synchronous;
        makeLog = !brandNew && *version == formatVersion;
        m_state = State::Writable;
        // What kept the database from being opened or written is over: its notice is no longer true.
        m_notices.removeAll(m_problem);
        m_problem.clear();
    }
    if (auto prepared = m_connection->prepareAll(); !prepared)
        return prepared;
    const auto dataVersion = m_connection->integer("PRAGMA data_version");
    if (!dataVersion)
        return std::unexpected(dataVersion.error());
    m_dataVersion = *dataVersion;
    auto loaded = loadLocked();
    // The last connection of the previous run folded the log into the file and removed it, so the
    // first write of this run makes a new log, and SQLite flushes its header and the folder before
    // anything goes into it. Rewriting the format, unchanged, does that here, on the thread that opens
    // the database, rather than in the first setting's write on the main thread while the first window
    // is built; later commits only append. Only once the rows have been read: a damaged database and
    // the log beside it are kept aside as they were, never written to. Failing to is harmless: the
    // first write then makes the log.
    if (loaded && makeLog) {
        static_assert(formatVersion == 1, "the statement below rewrites the format as it is");
        (void)m_connection->execute("PRAGMA user_version = 1");
    }
    return loaded;
}

std::expected<void, DefaultsSqlite::Failure> DefaultsSqlite::createLocked() {
    if (auto begun = m_connection->execute("BEGIN IMMEDIATE"); !begun)
        return begun;
    auto rollBack = qScopeGuard([&] { m_connection->execute("ROLLBACK"); });
    // Another process may have created it while we waited for the lock.
    const auto version = m_connection->integer("PRAGMA user_version");
    if (!version)
        return std::unexpected(version.error());
    if (*version >= formatVersion) {
        rollBack.dismiss();
        return m_connection->execute("COMMIT");
    }
    if (auto created = m_connection->execute("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT "
                                             "NULL, type TEXT NOT NULL, value BLOB)");
        !created)
        return created;
    const auto imported = importEarlierFileLocked();
    if (!imported)
        return std::unexpected(imported.error());
    if (auto versioned = m_connection->execute("PRAGMA user_version = 1"); !versioned)
        return versioned;
    static_assert(formatVersion == 1, "the statement above writes the format");
    rollBack.dismiss();
    if (auto committed = m_connection->execute("COMMIT"); !committed) {
        m_connection->execute("ROLLBACK");
        return committed;
    }
    if (*imported)
        renameImportedLocked();
    return {};
}

std::expected<bool, DefaultsSqlite::Failure> DefaultsSqlite::importEarlierFileLocked() {
    const auto bytes = readEarlierFile(m_jsonPath);
    std::expected<QVariantMap, PlatformError> values = std::unexpected(PlatformError{});
    if (!bytes)
        values = std::unexpected(PlatformError{
            QStringLiteral("The earlier settings file cannot be read: %1.").arg(bytes.error())});
    else if (!*bytes)
        return false;
    else
        values = DefaultsJsonCodec::decode(**bytes);
    if (!values) {
        noticeLocked(QStringLiteral("%1 TALVORN leaves %2 as it is and starts with default settings.")
                         .arg(values.error().message, m_jsonPath));
        return false;
    }

    auto insert =
        m_connection->prepare("INSERT OR REPLACE INTO settings (key, type, value) VALUES (?1, ?2, ?3)");
    if (!insert)
        return std::unexpected(insert.error());
    for (auto it = values->cbegin(); it != values->cend(); ++it) {
        const QByteArray key = it.key().toUtf8();
        const DefaultsRowCodec::Encoded value = DefaultsRowCodec::encode(it.value());
        bindText(insert->get(), 1, key);
        bindText(insert->get(), 2, value.type);
        bindValue(insert->get(), 3, value);
        if (auto inserted = m_connection->run(insert->get()); !inserted)
            return std::unexpected(inserted.error());
    }
    return true;
}

void DefaultsSqlite::renameImportedLocked() {
    int error = EEXIST;
    QString target;
    while (error == EEXIST) {
        const auto name = freeName(m_jsonPath, QStringLiteral(".imported"), pathExists);
        if (!name)
            break;
        target = *name;
        error = renameNoReplace(m_jsonPath, target);
    }
    if (error == 0) {
        syncFolder(m_folder);
        qCInfo(lcDefaults).noquote()
            << QStringLiteral("The settings of %1 were imported into %2 and the file kept as %3.")
                   .arg(m_jsonPath, m_path, target);
        return;
    }
    // Its settings are in the database already; the database's format says they were taken, so the
    // file is never imported again whatever its name.
    qCWarning(lcDefaults).noquote()
        << QStringLiteral("The settings of %1 were imported into %2, but the file could not be renamed (%3).")
               .arg(m_jsonPath, m_path, qt_error_string(error));
}

std::expected<void, PlatformError> DefaultsSqlite::moveAsideLocked(const QString& reason) {
    // The write-ahead log and its index belong to the damaged file: left under the old name, SQLite
    // would replay them into the new database.
    const QStringList companions{QStringLiteral("-wal"), QStringLiteral("-shm")};
    const auto taken = [&](const QString& name) {
        if (pathExists(name))
            return true;
        for (const QString& companion : companions)
            if (pathExists(name + companion))
                return true;
        return false;
    };
    int error = EEXIST;
    QString target;
    while (error == EEXIST) {
        const auto name = freeName(m_path, QStringLiteral(".recovery"), taken);
        if (!name)
            break;
        target = *name;
        error = renameNoReplace(m_path, target);
    }
    for (const QString& companion : companions)
        if (error == 0 && pathExists(m_path + companion))
            error = renameNoReplace(m_path + companion, target + companion);
    if (error != 0)
        return std::unexpected(PlatformError{
            QStringLiteral(
                "TALVORN cannot use its settings database %1 (%2) and could not keep it aside (%3). "
                "Move it elsewhere to let TALVORN start new settings.")
                .arg(m_path, reason, qt_error_string(error))});
    syncFolder(m_folder);
    noticeLocked(QStringLiteral("The settings database %1 could not be read (%2), so it was kept as %3 and "
                                "TALVORN started new settings.")
                     .arg(m_path, reason, target));
    return {};
}

void DefaultsSqlite::refreshLocked() const {
    if (!m_connection)
        return;
    sqlite3_stmt* statement = m_connection->dataVersion.get();
    const int result = sqlite3_step(statement);
    const qint64 version = result == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_reset(statement);
    if (result != SQLITE_ROW) {
        reportOnceLocked(readError(m_connection->failure(result).reason).message);
        return;
    }
    if (version == m_dataVersion)
        return;
    if (auto loaded = loadLocked(); !loaded) {
        reportOnceLocked(readError(loaded.error().reason).message);
        return;
    }
    m_dataVersion = version;
}

std::expected<void, DefaultsSqlite::Failure> DefaultsSqlite::loadLocked() const {
    sqlite3_stmt* statement = m_connection->selectAll.get();
    QVariantMap values;
    QHash<QString, size_t> undecodable;
    QStringList reports;
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        // Keys are NOT NULL by the table's definition; a row without one cannot be addressed anyway.
        if (sqlite3_column_type(statement, 0) != SQLITE_TEXT)
            continue;
        const QByteArrayView keyBytes = columnBytes(statement, 0);
        const QString key = QString::fromUtf8(keyBytes);
        const QByteArrayView type =
            sqlite3_column_type(statement, 1) == SQLITE_TEXT ? columnBytes(statement, 1) : QByteArrayView();
        const int storage = sqlite3_column_type(statement, 2);
        const QByteArrayView bytes =
            storage == SQLITE_BLOB || storage == SQLITE_TEXT ? columnBytes(statement, 2) : QByteArrayView();
        std::optional<QVariant> value;
        if (storage == SQLITE_BLOB || storage == SQLITE_TEXT)
            value = DefaultsRowCodec::decode(type, bytes);
        if (value) {
            values.insert(key, *std::move(value));
            continue;
        }
        const size_t fingerprint = qHashMulti(0, type, bytes, storage);
        undecodable.insert(key, fingerprint);
        if (m_reported.value(key) == fingerprint && m_reported.contains(key))
            continue;
        m_reported.insert(key, fingerprint);
        const QString why = DefaultsRowCodec::knownType(type)
                                ? QStringLiteral("its value is not a valid “%1”").arg(QString::fromUtf8(type))
                                : QStringLiteral("its type “%1” is not one this version of TALVORN knows")
                                      .arg(QString::fromUtf8(type));
        reports.append(
            QStringLiteral("The setting “%1” in %2 cannot be read (%3), so TALVORN leaves it as it "
                           "is and uses its default.")
                .arg(key, m_path, why));
    }
    sqlite3_reset(statement);
    if (result != SQLITE_DONE)
        return std::unexpected(m_connection->failure(result));
    for (const QString& report : reports)
        qCWarning(lcDefaults).noquote() << report;
    for (auto it = m_reported.begin(); it != m_reported.end();)
        it = undecodable.contains(it.key()) ? std::next(it) : m_reported.erase(it);
    m_values = std::move(values);
    m_undecodable = std::move(undecodable);
    return {};
}

std::expected<void, PlatformError> DefaultsSqlite::change(const std::function<void()>& record) {
    std::unique_lock lock(m_mutex);
    const bool wasUnsaved = !m_pending.isEmpty() && m_unsaved;
    record();
    auto flushed = flushLocked();
    const bool isUnsaved = !m_pending.isEmpty() && m_unsaved;
    lock.unlock();
    // Every failure is told, not only the first: its reason may have changed (a full disk, then a
    // file made read-only).
    if (wasUnsaved || isUnsaved)
        tellObserver();
    return flushed;
}

std::expected<void, PlatformError> DefaultsSqlite::flushLocked() {
    if (m_pending.isEmpty())
        return {};
    const auto fail = [&](const PlatformError& failure) -> std::expected<void, PlatformError> {
        failWriteLocked(failure);
        m_unsaved = failure;
        return std::unexpected(failure);
    };
    // A read-only connection stays so once the file is writable again: a failed write reopens.
    if (m_state != State::Writable || std::exchange(m_reopenBeforeWrite, false)) {
        // What was read stays what readers see while the database cannot be opened.
        QVariantMap values = m_values;
        QHash<QString, size_t> undecodable = m_undecodable;
        openLocked();
        if (m_state == State::Unavailable) {
            m_values = std::move(values);
            m_undecodable = std::move(undecodable);
        }
    }
    if (m_state != State::Writable) {
        // The caller of one write hears that it was refused; what stays unsaved is said by its cause
        // alone, under words of the caller's own ("…not saved yet").
        const std::expected<void, PlatformError> refused =
            fail(PlatformError{QStringLiteral("The setting was not saved. ") + m_problem});
        m_unsaved = PlatformError{m_problem};
        return refused;
    }
    if (auto begun = m_connection->run(m_connection->begin.get()); !begun) {
        m_reopenBeforeWrite = true;
        return fail(writeError(begun.error().reason));
    }
    // Inside the transaction the cache is as fresh as the database: what the changes decide on
    // (which rows are undecodable, which recovery names are free) holds until the commit.
    refreshLocked();
    QVariantMap written;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        if (*it)
            written.insert(it.key(), **it);
    std::expected<void, Failure> changed;
    for (auto it = m_pending.cbegin(); changed && it != m_pending.cend(); ++it) {
        const QString& key = it.key();
        if (m_undecodable.contains(key))
            changed = keepUndecodableLocked(key, written);
        else if (!*it && !m_values.contains(key))
            continue;
        if (changed)
            changed = *it ? writeRowLocked(key, **it) : deleteRowLocked(key);
    }
    if (changed)
        changed = m_connection->run(m_connection->commit.get());
    if (changed) {
        m_pending.clear();
        m_unsaved.reset();
        m_writeFailure.reset();
        m_lastReport.clear();
        return {};
    }
    if (!sqlite3_get_autocommit(m_connection->db))
        (void)m_connection->run(m_connection->rollback.get());
    // The cache took the changes row by row; the database did not.
    (void)loadLocked();
    m_reopenBeforeWrite = true;
    return fail(writeError(changed.error().reason));
}

std::expected<void, DefaultsSqlite::Failure> DefaultsSqlite::writeRowLocked(const QString& key,
                                                                            const QVariant& normal) {
    const QByteArray keyBytes = key.toUtf8();
    const DefaultsRowCodec::Encoded value = DefaultsRowCodec::encode(normal);
    sqlite3_stmt* statement = m_connection->upsert.get();
    bindText(statement, 1, keyBytes);
    bindText(statement, 2, value.type);
    bindValue(statement, 3, value);
    if (auto written = m_connection->run(statement); !written)
        return written;
    m_values.insert(key, normal);
    m_undecodable.remove(key);
    m_reported.remove(key);
    return {};
}

std::expected<void, DefaultsSqlite::Failure> DefaultsSqlite::deleteRowLocked(const QString& key) {
    const QByteArray keyBytes = key.toUtf8();
    sqlite3_stmt* statement = m_connection->erase.get();
    bindText(statement, 1, keyBytes);
    if (auto deleted = m_connection->run(statement); !deleted)
        return deleted;
    m_values.remove(key);
    m_undecodable.remove(key);
    m_reported.remove(key);
    return {};
}

std::expected<void, DefaultsSqlite::Failure> DefaultsSqlite::keepUndecodableLocked(const QString& key,
                                                                                   const QVariantMap& taken) {
    const auto target = freeName(key, QStringLiteral(".recovery"), [&](const QString& name) {
        return m_values.contains(name) || m_undecodable.contains(name) || taken.contains(name);
    });
    if (!target)
        return std::unexpected(Failure{
            SQLITE_ERROR, QStringLiteral("no free name is left to keep the unreadable “%1” aside").arg(key)});
    const QByteArray targetBytes = target->toUtf8();
    const QByteArray keyBytes = key.toUtf8();
    sqlite3_stmt* statement = m_connection->copy.get();
    bindText(statement, 1, targetBytes);
    bindText(statement, 2, keyBytes);
    if (auto copied = m_connection->run(statement); !copied)
        return copied;
    const size_t fingerprint = m_undecodable.value(key);
    m_undecodable.insert(*target, fingerprint);
    m_reported.insert(*target, fingerprint);
    qCWarning(lcDefaults).noquote()
        << QStringLiteral(
               "The setting “%1” could not be read, so it was kept as “%2” before its new value was "
               "saved.")
               .arg(key, *target);
    return {};
}

void DefaultsSqlite::failWriteLocked(const PlatformError& failure) {
    reportOnceLocked(failure.message);
    if (!m_writeFailure)
        m_writeFailure = failure;
}

void DefaultsSqlite::reportOnceLocked(const QString& sentence) const {
    if (sentence == m_lastReport)
        return;
    m_lastReport = sentence;
    qCWarning(lcDefaults).noquote() << sentence;
}

void DefaultsSqlite::noticeLocked(const QString& sentence) {
    if (m_notices.contains(sentence))
        return;
    m_notices.append(sentence);
    qCWarning(lcDefaults).noquote() << sentence;
}

PlatformError DefaultsSqlite::writeError(const QString& why) const {
    const QString reason = withDiskFull(m_folder, why);
    return PlatformError{
        QStringLiteral(
            "TALVORN could not save its settings to %1 (%2). Check that the disk has free space and "
            "that the folder can be written to.")
            .arg(m_path, reason)};
}

PlatformError DefaultsSqlite::readError(const QString& reason) const {
    return PlatformError{
        QStringLiteral("TALVORN could not read its settings from %1 (%2), so it goes on with the settings it "
                       "read last.")
            .arg(m_path, reason)};
}

} // namespace talvorn::platform
