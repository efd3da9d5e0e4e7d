#include "TALVORN/automation/aiusage/CursorSignIn.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>
#include <sqlite3.h>

namespace talvorn::cursorsignin {

QString databasePath(const QString& home) {
    return home + QStringLiteral("/.config/Cursor/User/globalStorage/state.vscdb");
}

namespace {

std::optional<QString> decode(const QByteArray& bytes) {
    const bool wide = bytes.size() >= 2 && bytes[1] == '\0';
    QStringDecoder decoder(wide ? QStringDecoder::Utf16LE : QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString trimmedOfQuotes(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto trims = [](QChar c) {
        return c.isSpace() || c == u'"';
    };
    while (begin < end && trims(text[begin]))
        ++begin;
    while (end > begin && trims(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

std::optional<QString> readAccessToken(const QString& database) {
    if (!QFileInfo(database).isFile())
        return std::nullopt;
    const bool live = QFileInfo::exists(database + QStringLiteral("-wal"));
    const QByteArray name =
        live ? QFile::encodeName(database)
             : QUrl::fromLocalFile(database).toEncoded() + QByteArrayLiteral("?immutable=1");
    sqlite3* connection = nullptr;
    const int flags = SQLITE_OPEN_READONLY | (live ? 0 : SQLITE_OPEN_URI);
    if (sqlite3_open_v2(name.constData(), &connection, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(connection);
        return std::nullopt;
    }
    sqlite3_busy_timeout(connection, 2000);
    sqlite3_stmt* statement = nullptr;
    std::optional<QByteArray> value;
    if (sqlite3_prepare_v2(connection,
                           "SELECT value FROM ItemTable WHERE key = 'cursorAuth/accessToken' LIMIT 1", -1,
                           &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        // The value's own bytes, whether it was stored as text or as a blob.
        const void* bytes = sqlite3_column_blob(statement, 0);
        const int size = sqlite3_column_bytes(statement, 0);
        value = QByteArray(static_cast<const char*>(bytes), size);
    }
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    if (!value || value->isEmpty())
        return std::nullopt;
    const auto text = decode(*value);
    if (!text)
        return std::nullopt;
    const QString token = trimmedOfQuotes(*text);
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

bool hasUnsafeCharacters(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        const bool letter = category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other;
        const bool digit = category == QChar::Number_DecimalDigit;
        if (!letter && !digit && c != U'.' && c != U'_' && c != U'-')
            return true;
    }
    return false;
}

} // namespace talvorn::cursorsignin
