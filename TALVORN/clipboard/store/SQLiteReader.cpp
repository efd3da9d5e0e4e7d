/*
 * Opens an SQLite file read-only and hands out whole result sets as typed cells, so callers never
 * touch a statement or the handle. A reader can only be had from the static factory, which
 * configures the connection before anyone can query it. Each query prepares, binds, steps to the
 * end and finalizes within one call, leaving no state between calls but the connection and the
 * application name put into errors. The column check is built on that same query path, and the
 * static converters turn cells into bytes or text.
 */
#include "TALVORN/clipboard/store/SQLiteReader.h"

#include <QFile>
#include <QStringDecoder>

#include <sqlite3.h>

namespace talvorn {

// Takes ownership of the handle, which the destructor closes.
SQLiteReader::SQLiteReader(sqlite3* handle, QString app)
    : m_handle(handle)
    , m_app(std::move(app))
{
}

SQLiteReader::~SQLiteReader()
{
    sqlite3_close_v2(m_handle);
}

std::expected<std::unique_ptr<SQLiteReader>, ClipboardImportError> SQLiteReader::open(const QString& path,
                                                                                     const QString& app)
{
    sqlite3* handle = nullptr;
    // Without the create flag a missing file fails here. SQLite reads the content lazily, so a
    // file that is no database can pass this point and fail at the first prepare, as
    // `unknownFormat`.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open can still allocate a handle, which must be closed; closing null does
        // nothing.
        sqlite3_close_v2(handle);
        return std::unexpected(ClipboardImportError::unreadable(app));
    }
    // The file came from another program: its views and triggers must not reach functions with side
    // effects, and nothing may write through the connection.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // A locked database is retried for up to 2000 ms before the call fails.
    sqlite3_busy_timeout(handle, 2'000);
    // The constructor is private, so `std::make_unique` could not call it.
    return std::unique_ptr<SQLiteReader>(new SQLiteReader(handle, app));
}

std::expected<QList<SQLiteReader::Row>, ClipboardImportError> SQLiteReader::query(const QString& statement,
                                                                                   const QList<Value>& parameters) const
{
    sqlite3_stmt* prepared = nullptr;
    const QByteArray text = statement.toUtf8();
    // Text holding only blanks or a comment prepares with SQLITE_OK but yields no statement, hence
    // the second test.
    if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &prepared, nullptr) != SQLITE_OK || !prepared) {
        sqlite3_finalize(prepared);
        return std::unexpected(ClipboardImportError::unknownFormat(m_app));
    }
    // Finalizes the statement on every return below, early ones included.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(prepared, sqlite3_finalize);
    for (int i = 0; i < parameters.size(); ++i) {
        const Value& parameter = parameters[i];
        // Stays in place for a double or Null parameter, which no branch binds, so such a query
        // fails instead of running with an unset parameter.
        int bound = SQLITE_MISUSE;
        if (const auto* string = std::get_if<QString>(&parameter)) {
            const QByteArray utf8 = string->toUtf8();
            // SQLite numbers parameters from 1, so item 0 goes to ?1. SQLITE_TRANSIENT makes it
            // copy the bytes, as `utf8` is gone before the first step.
            bound = sqlite3_bind_text(prepared, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else if (const auto* bytes = std::get_if<QByteArray>(&parameter)) {
            bound = sqlite3_bind_blob(prepared, i + 1, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
        } else if (const auto* integer = std::get_if<qint64>(&parameter)) {
            bound = sqlite3_bind_int64(prepared, i + 1, *integer);
        }
        if (bound != SQLITE_OK)
            return std::unexpected(ClipboardImportError::unknownFormat(m_app));
    }
    QList<Row> rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
        Row row;
        const int columns = sqlite3_column_count(prepared);
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            // The type is asked of each cell, since SQLite lets rows of one column differ in type.
            switch (sqlite3_column_type(prepared, c)) {
            case SQLITE_INTEGER:
                row.append(qint64(sqlite3_column_int64(prepared, c)));
                break;
            case SQLITE_FLOAT:
                row.append(sqlite3_column_double(prepared, c));
                break;
            case SQLITE_TEXT:
                row.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(prepared, c))));
                break;
            case SQLITE_BLOB: {
                const void* blob = sqlite3_column_blob(prepared, c);
                const int length = sqlite3_column_bytes(prepared, c);
                // SQLite gives a null pointer for a zero-length blob; it becomes an empty
                // QByteArray, distinct from Null.
                row.append(blob && length > 0 ? QByteArray(static_cast<const char*>(blob), length) : QByteArray());
                break;
            }
            default:
                row.append(Null{});
            }
        }
        rows.append(std::move(row));
    }
    // Rows already read are discarded when stepping ends in an error, so a partial result is never
    // returned.
    if (step != SQLITE_DONE)
        return std::unexpected(ClipboardImportError::unreadable(m_app));
    return rows;
}

bool SQLiteReader::hasColumns(const QString& table, const QSet<QString>& columns) const
{
    // The table function takes the name as a bound value: a name is never spliced into the text.
    QString name = table;
    name.remove(QLatin1Char('"'));
    const auto rows = query(QStringLiteral("SELECT cid, name FROM pragma_table_info(?1)"), {name});
    if (!rows)
        return false;
    QSet<QString> found;
    for (const Row& row : *rows)
        if (row.size() > 1)
            if (const auto columnName = text(row[1]))
                found.insert(*columnName);
    // A subset test: extra columns don't matter. A missing table gives no rows, so any requested
    // column makes this false.
    return found.contains(columns);
}

std::optional<QByteArray> SQLiteReader::data(const Value& value)
{
    if (const auto* bytes = std::get_if<QByteArray>(&value))
        return *bytes;
    if (const auto* string = std::get_if<QString>(&value))
        return string->toUtf8();
    return std::nullopt;
}

std::optional<QString> SQLiteReader::text(const Value& value)
{
    if (const auto* string = std::get_if<QString>(&value))
        return *string;
    if (const auto* bytes = std::get_if<QByteArray>(&value)) {
        // Stateless makes a sequence cut off at the end an error: the lone byte 0xC3 is refused
        // rather than held for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Decoding happens in this conversion to QString, so `hasError` is meaningful only after
        // it.
        QString decoded = decoder(*bytes);
        if (!decoder.hasError())
            return decoded;
    }
    return std::nullopt;
}

} // namespace talvorn
