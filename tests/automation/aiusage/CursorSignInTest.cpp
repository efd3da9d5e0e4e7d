#include "TALVORN/automation/aiusage/CursorSignIn.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sqlite3.h>

namespace talvorn {
namespace {

using namespace cursorsignin;

// A state database as Cursor keeps it, with one value (text or raw bytes) under the token's key;
// `keepOpen` leaves the writer open in WAL mode, so the log stands beside the file as while Cursor runs.
struct StateDatabase {
    QString path = talvorn::testing::temporaryFolder() + QStringLiteral("/state.vscdb");
    sqlite3* writer = nullptr;

    explicit StateDatabase(const std::optional<QByteArray>& value, bool blob = false, bool wal = false) {
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
        if (wal)
            sqlite3_exec(writer, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(writer, "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB)", nullptr, nullptr, nullptr);
        sqlite3_exec(writer, "INSERT INTO ItemTable VALUES ('other', 'x')", nullptr, nullptr, nullptr);
        if (value) {
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(writer, "INSERT INTO ItemTable VALUES ('cursorAuth/accessToken', ?)", -1, &insert, nullptr);
            if (blob)
                sqlite3_bind_blob(insert, 1, value->constData(), int(value->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_text(insert, 1, value->constData(), int(value->size()), SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_finalize(insert);
        }
        if (!wal) {
            sqlite3_close(writer);
            writer = nullptr;
        }
    }
    ~StateDatabase() { sqlite3_close(writer); }
};

TEST(CursorSignInTest, TheTokenIsReadInEveryFormCursorStoresIt) {
    EXPECT_EQ(readAccessToken(talvorn::testing::temporaryFolder() + QStringLiteral("/missing.vscdb")), std::nullopt);
    EXPECT_EQ(readAccessToken(StateDatabase(QByteArray("\"eyJ.a.b\"\n")).path), QStringLiteral("eyJ.a.b")) << "quoted UTF-8";
    const QString wide = QStringLiteral("eyJ.wide.sig");
    const QByteArray utf16(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
    EXPECT_EQ(readAccessToken(StateDatabase(utf16, true).path), wide) << "UTF-16LE";
    EXPECT_EQ(readAccessToken(StateDatabase(std::nullopt).path), std::nullopt) << "no row";
    EXPECT_EQ(readAccessToken(StateDatabase(QByteArray("\"  \"")).path), std::nullopt) << "only quotes and spaces";
    EXPECT_EQ(readAccessToken(StateDatabase(QByteArray("\xff\xfe\xfd"), true).path), std::nullopt) << "no text at all";

    StateDatabase live(QByteArray("eyJ.live.sig"), false, true);
    ASSERT_TRUE(QFile::exists(live.path + QStringLiteral("-wal")));
    EXPECT_EQ(readAccessToken(live.path), QStringLiteral("eyJ.live.sig")) << "a database Cursor is writing, its log beside it";
}

TEST(CursorSignInTest, OnlyPlainUserIdsGoIntoTheCookie) {
    EXPECT_FALSE(hasUnsafeCharacters(QStringLiteral("user_01H.abc-Ü")));
    EXPECT_FALSE(hasUnsafeCharacters(QString()));
    for (const QString& unsafe : {QStringLiteral("a;b"), QStringLiteral("a b"), QStringLiteral("a\r\nSet-Cookie"), QStringLiteral("a=b"),
                                  QStringLiteral("a/b")})
        EXPECT_TRUE(hasUnsafeCharacters(unsafe)) << unsafe.toStdString();
}

} // namespace
} // namespace talvorn
