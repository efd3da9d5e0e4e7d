#pragma once

#include <QByteArray>
#include <QString>
#include <expected>

namespace talvorn {

// The plain text of a script file: text and Markdown (UTF-8, else Windows-1250), PDF, Word (.docx),
// OpenDocument text, RTF and RTFD, and HTML. Blocking: callers run it off the main thread. A file that
// is not a regular file, or too large to hold a script's worth of text, is refused before it is read.
namespace TeleprompterImport {

enum class Failure { unreadable, empty, tooLong };

// The sentence the page shows for a failure.
QString description(Failure failure);

std::expected<QString, Failure> read(const QString& path);

// The steps after reading: line feeds only, ordinary spaces, no blanks before a line end, at most one
// blank line in a row, nothing blank at either end.
QString cleaned(QString text);

// The readers, on bytes already read (also the fuzz targets' entry points). Each fails as unreadable
// when the bytes hold no document of its kind.
std::expected<QString, Failure> plainText(const QByteArray& bytes);
std::expected<QString, Failure> rtfText(const QByteArray& bytes);
std::expected<QString, Failure> docxText(const QByteArray& bytes);
std::expected<QString, Failure> odtText(const QByteArray& bytes);

// The largest files read: a text file past this cannot clean up to a script's length.
constexpr qint64 textFileLimit = 8 * 1024 * 1024;
constexpr qint64 documentFileLimit = 256 * 1024 * 1024;

} // namespace TeleprompterImport

} // namespace talvorn
