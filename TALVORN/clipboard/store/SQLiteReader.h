#pragma once

#include "TALVORN/clipboard/store/ClipboardImportError.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <expected>
#include <memory>
#include <optional>
#include <variant>

struct sqlite3;

namespace talvorn {

// A read-only connection to another application's SQLite database (a private copy of it), for one
// read. Its schema is not trusted: views and triggers may not run our functions, and the connection
// is defensive. Every error names the application whose database it is.
class SQLiteReader final {
public:
    struct Null {
        friend bool operator==(Null, Null) = default;
    };
    // One cell, by its storage class.
    using Value = std::variant<qint64, double, QString, QByteArray, Null>;
    using Row = QList<Value>;

    static std::expected<std::unique_ptr<SQLiteReader>, ClipboardImportError> open(const QString& path,
                                                                                  const QString& app);
    ~SQLiteReader();
    SQLiteReader(const SQLiteReader&) = delete;
    SQLiteReader& operator=(const SQLiteReader&) = delete;

    // Runs a statement whose text is ours, with `parameters` bound in order (text or bytes).
    // `unknownFormat` when it does not prepare, `unreadable` when stepping fails.
    std::expected<QList<Row>, ClipboardImportError> query(const QString& statement,
                                                          const QList<Value>& parameters = {}) const;
    // Whether the table has every named column; false when the question itself fails.
    bool hasColumns(const QString& table, const QSet<QString>& columns) const;

    // A blob's bytes or a text's UTF-8; nothing for other cells.
    static std::optional<QByteArray> data(const Value& value);
    // A text, or a blob that is valid UTF-8; nothing otherwise.
    static std::optional<QString> text(const Value& value);

    const QString& app() const { return m_app; }

private:
    SQLiteReader(sqlite3* handle, QString app);

    sqlite3* m_handle = nullptr;
    QString m_app;
};

} // namespace talvorn
