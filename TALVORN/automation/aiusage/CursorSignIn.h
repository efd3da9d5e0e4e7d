#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// Cursor's own sign-in on this computer: the access token it keeps in its state database. Read at
// each refresh, never stored.
namespace cursorsignin {

// "~/.config/Cursor/User/globalStorage/state.vscdb".
QString databasePath(const QString& home);
// The token under "cursorAuth/accessToken" in "ItemTable", stored as UTF-8 or UTF-16LE text and
// possibly quoted; none without a database, a row or a readable value. The database is opened
// read-only in this process; as unchangeable ("immutable") only when no write-ahead log is beside it,
// since a live log means Cursor is writing.
std::optional<QString> readAccessToken(const QString& database);
// True when a character is neither a letter, a digit, ".", "_" nor "-": such a user id never goes
// into a cookie.
bool hasUnsafeCharacters(const QString& text);

} // namespace cursorsignin

} // namespace talvorn
