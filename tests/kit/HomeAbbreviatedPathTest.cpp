#include "TALVORN/kit/HomeAbbreviatedPath.h"

#include <QDir>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(HomeAbbreviatedPathTest, OnlyTheHomeFolderAndWhatIsInsideItReadWithATilde) {
    const QString home = QDir::homePath();
    const std::pair<QString, QString> cases[] = {
        {home, QStringLiteral("~")},
        {home + QStringLiteral("/Photos/2024"), QStringLiteral("~/Photos/2024")},
        // A sibling whose name begins with the home folder's is not inside it.
        {home + QStringLiteral("bel/Photos"), home + QStringLiteral("bel/Photos")},
        {QStringLiteral("/media/disk") + home, QStringLiteral("/media/disk") + home},
        {QString(), QString()},
    };
    for (const auto& [path, shown] : cases)
        EXPECT_EQ(homeAbbreviatedPath(path), shown) << path.toStdString();
}

} // namespace
} // namespace talvorn
