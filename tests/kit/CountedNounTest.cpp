#include "TALVORN/kit/CountedNoun.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(CountedNounTest, exactlyOneIsSingularEveryOtherCountPlural) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        qint64 count;
        const char* one;
        const char* many;
        const char* said;
    } cases[] = {
        {1, "item", "", "1 item"},
        {0, "item", "", "0 items"},
        {2, "reviewed item", "", "2 reviewed items"},
        {-1, "line", "", "-1 lines"},
        {1, "entry", "entries", "1 entry"},
        {3, "entry", "entries", "3 entries"},
        {1204, "line", "", "1,204 lines"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countedNoun(c.count, QString::fromLatin1(c.one), QString::fromLatin1(c.many)), QString::fromLatin1(c.said))
            << c.said;
    QLocale::setDefault(previous);
}

} // namespace
} // namespace talvorn
