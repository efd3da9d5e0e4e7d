#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Literal {
    QString text;
    QString where;
};

// Every string literal of the application's sources and of the platform layer under it (whose failure
// sentences users read too), outside comments, with its file and line. A literal spread over lines by
// concatenation is seen piece by piece, which is enough for words.
QList<Literal> literalsInSources(const QString& root) {
    QList<Literal> literals;
    for (const QString& folder : {QStringLiteral("/TALVORN"), QStringLiteral("/platform")}) {
        QDirIterator files(root + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString where = QDir(root).relativeFilePath(path);
            bool inBlockComment = false;
            int lineNumber = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                ++lineNumber;
                if (line.trimmed().startsWith(QLatin1String("#include")))
                    continue;
                QString current;
                bool inString = false;
                for (qsizetype i = 0; i < line.size(); ++i) {
                    const QChar c = line[i];
                    const QChar next = i + 1 < line.size() ? line[i + 1] : QChar();
                    if (inBlockComment) {
                        if (c == '*' && next == '/') {
                            inBlockComment = false;
                            ++i;
                        }
                    } else if (inString) {
                        if (c == '\\') {
                            current += c;
                            if (i + 1 < line.size())
                                current += line[++i];
                        } else if (c == '"') {
                            inString = false;
                            literals.append({current, QStringLiteral("%1:%2").arg(where).arg(lineNumber)});
                            current.clear();
                        } else {
                            current += c;
                        }
                    } else if (c == '/' && next == '/') {
                        break;
                    } else if (c == '/' && next == '*') {
                        inBlockComment = true;
                        ++i;
                    } else if (c == '\'' && i + 2 < line.size() && (next == '"' || next == '\\')) {
                        i += next == '\\' ? 3 : 2; // a character literal such as '"' or '\"'
                    } else if (c == '"') {
                        inString = true;
                    }
                }
            }
        }
    }
    return literals;
}

} // namespace

// What a user reads names Linux's things: keys in words, the tray, pixels, the desktop's settings.
// Texts that are identifiers or file formats (a stored key's glyph, a folder name inside archives made
// on another system, the words the shortcut search also accepts) are listed here by their literal.
// "Duplicate Finder" is a tool's own name, wherever a text uses it.
TEST(UserFacingTextTest, NoTextNamesMacOSItsKeysGlyphsOrPlaces) {
    const QString root = QStringLiteral(TALVORN_SOURCE_ROOT);
    static const QRegularExpression foreign(QStringLiteral(
        R"(\x{2318}|\x{2325}|\x{2303}|\x{21E5}|\x{21A9}|\x{232B}|(?i:menu bar)|\bMac\b|macOS|(?<!Duplicate )\bFinder\b|Keychain|Background-only|Login Items|Quick Look|Grant Screen Capture|\bAirDrop\b|\bthe notch\b|)"
        R"(\b\d+ ?pt\b|)"
        // Memory and sensors in another system's words: Linux says cached, buffers, shared, kernel, zswap;
        // and its file manager writes nothing as "0 bytes".
        R"(\bZero KB\b|\bWired\b|\bApp memory\b|\bCompressed\b|four-character)"));
    // Stored key records keep the key's glyph; they are shown through the key labels, in words.
    static const QRegularExpression storedKey(
        QStringLiteral(R"(^[\x{2318}\x{2325}\x{2303}\x{21E5}\x{21A9}\x{232B}]$)"));
    static const QSet<QString> identifiers{
        QStringLiteral("app.talvorn.Keychain"), // the secret store's schema name, matched by lookups
        QStringLiteral("return enter \u21A9"),  // words the shortcut search matches, never shown
        QStringLiteral("tab \u21E5"),           QStringLiteral("super command cmd \u2318"),
        QStringLiteral("control ctrl \u2303"),  QStringLiteral("option alt \u2325"),
    };
    const QList<Literal> literals = literalsInSources(root);
    ASSERT_GT(literals.size(), 1000) << "the sources were not found under " << root.toStdString();
    QStringList found;
    for (const Literal& literal : literals) {
        if (!foreign.match(literal.text).hasMatch() || storedKey.match(literal.text).hasMatch() ||
            identifiers.contains(literal.text))
            continue;
        found.append(literal.where + QStringLiteral(": ") + literal.text);
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}
