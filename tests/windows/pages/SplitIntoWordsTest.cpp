/*
 * Checks how a text is cut at white space: which characters separate, when empty pieces are kept,
 * and where cutting stops. The tests compare copied pieces, except the first, which counts, and
 * the last, which checks addresses.
 */
#include "TALVORN/windows/pages/SplitIntoWords.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <limits>

namespace talvorn {
namespace {

constexpr qint64 unlimited = std::numeric_limits<qint64>::max();

// The pieces are views into `text`, so they are copied to strings before the caller's text can go
// away.
QStringList split(const QString& text, qint64 maxSplits, bool omitEmpty) {
    QStringList pieces;
    for (QStringView piece : splitIntoWords(text, maxSplits, omitEmpty))
        pieces.append(piece.toString());
    return pieces;
}

TEST(SplitIntoWordsTest, CountsWordsAtWhiteSpaceOnly) {
    struct Case {
        const char16_t* text;
        qsizetype words;
    };
    // The no-break space U+00A0 separates words; the zero-width space U+200B does not. A combining
    // accent stays with its letter.
    const Case cases[] = {
        {u"", 0},
        {u" \t\n\r\n  ", 0},
        {u"  one    two \t\n", 2},
        {u"one\ntwo\rthree\r\nfour", 4},
        {u"one\u00a0two", 2},
        {u"one\u3000two\u2028three\u0085four", 4},
        {u"one\u200btwo", 1},
        {u"well-known, word,", 2},
        {u"e\u0301t\u00e9 caf\u00e9", 2},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(splitIntoWords(text, unlimited, true).size(), c.words) << text.toStdString();
    }
}

TEST(SplitIntoWordsTest, KeepsEmptyPiecesWhenAskedAndOneForALineEndPair) {
    EXPECT_EQ(split(QStringLiteral("one  two"), unlimited, false),
              (QStringList{QStringLiteral("one"), QString(), QStringLiteral("two")}));
    // The carriage return and line feed count as one separator, so no empty piece lies between
    // them.
    EXPECT_EQ(split(QStringLiteral("one\r\ntwo"), unlimited, false),
              (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(split(QString(), unlimited, false), QStringList{QString()});
}

// Leading blanks use up no split when empty pieces are omitted, and the rest keeps its double
// space.
TEST(SplitIntoWordsTest, StopsAtTheMaximumAndKeepsTheRestWhole) {
    EXPECT_EQ(split(QStringLiteral("   one two  three"), 1, true),
              (QStringList{QStringLiteral("one"), QStringLiteral("two  three")}));
    EXPECT_EQ(split(QStringLiteral(" one two "), 0, true), QStringList{QStringLiteral(" one two ")});
    EXPECT_TRUE(split(QString(), 0, true).isEmpty());
    EXPECT_EQ(split(QString(), 0, false), QStringList{QString()});
}

TEST(SplitIntoWordsTest, PiecesPointIntoTheText) {
    const QString text = QStringLiteral("alpha beta");
    const QList<QStringView> pieces = splitIntoWords(text, unlimited, true);
    ASSERT_EQ(pieces.size(), 2);
    // "alpha " is six characters long.
    EXPECT_EQ(pieces[1].data(), text.constData() + 6);
}

} // namespace
} // namespace talvorn
