#include "TALVORN/files/storage/FolderExplorerModel.h"
#include "TALVORN/files/storage/FolderExplorerView.h"
#include "platform/testing/FakeTrash.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

class FolderExplorerModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QDir(m_dir.path()).canonicalPath();
        write(QStringLiteral("a/b/big.bin"), 200'000);
        write(QStringLiteral("a/small.bin"), 10'000);
        write(QStringLiteral("ab/other.bin"), 50'000);
        ASSERT_TRUE(QFile::link(m_root + QStringLiteral("/a/b/big.bin"), m_root + QStringLiteral("/link.bin")));
    }
    void write(const QString& relative, qint64 bytes) {
        const QString path = m_root + QLatin1Char('/') + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    }
    void settle() { ASSERT_TRUE(testing::waitUntil([&] { return !m_model.scanning(); }, 60'000)); }
    QStringList names() const {
        QStringList out;
        for (const auto& item : m_model.items())
            out.append(item.name);
        return out;
    }
    FolderExplorerModel::Item item(const QString& name) const {
        for (const auto& item : m_model.items())
            if (item.name == name)
                return item;
        return {};
    }

    QTemporaryDir m_dir{QDir::currentPath() + QStringLiteral("/explorer-XXXXXX")};
    QString m_root;
    platform::FakeTrash m_trash;
    FolderExplorerModel m_model{&m_trash};
};

TEST_F(FolderExplorerModelTest, MeasuresOnceAndNavigatesInsideWithoutMeasuringAgain) {
    m_model.open(m_root);
    settle();
    EXPECT_EQ(names(), (QStringList{QStringLiteral("a"), QStringLiteral("ab")})) << "largest first, links not listed";
    EXPECT_EQ(m_model.files(), 3);
    const qint64 total = m_model.currentBytes();
    EXPECT_EQ(total, item(QStringLiteral("a")).bytes + item(QStringLiteral("ab")).bytes);
    m_model.open(m_root + QStringLiteral("/a/b"));
    EXPECT_FALSE(m_model.scanning()) << "inside the measured root: no new walk";
    EXPECT_EQ(m_model.trail(), (QStringList{m_root, m_root + QStringLiteral("/a"), m_root + QStringLiteral("/a/b")}));
    m_model.goUp();
    EXPECT_EQ(m_model.current(), m_root + QStringLiteral("/a"));
    m_model.open(m_root + QStringLiteral("/ab"));
    EXPECT_FALSE(m_model.scanning());
    EXPECT_TRUE(FolderExplorerModel::isInside(QStringLiteral("/home/al"), QStringLiteral("/")));
    EXPECT_FALSE(FolderExplorerModel::isInside(m_root + QStringLiteral("/abc"), m_root + QStringLiteral("/ab")));

    m_model.open(m_root);
    FolderExplorerView view(FolderExplorerView::Dependencies{m_model, {}, [](const QString&, const QString&) { return true; }});
    view.resize(720, 560);
    testing::writeShot(view, QStringLiteral("storage-explorer"));
    view.trashRow(0);
    EXPECT_EQ(m_trash.trashed(), QStringList{m_root + QStringLiteral("/a")});
    // The stand-in Trash leaves the folder where it was, so it is still listed, without its totals.
    EXPECT_EQ(names().first(), QStringLiteral("ab"));
    EXPECT_EQ(item(QStringLiteral("a")).bytes, 0) << "a folder in the Trash takes its totals with it";
}

TEST_F(FolderExplorerModelTest, TrashLowersTotalsUpToTheRootAndMeasuringAgainReturnsToTheFolder) {
    m_model.open(m_root);
    settle();
    const qint64 rootBefore = m_model.currentBytes();
    m_model.open(m_root + QStringLiteral("/a/b"));
    const auto big = item(QStringLiteral("big.bin"));
    ASSERT_GT(big.bytes, 0);
    const qint64 aBefore = [&] {
        m_model.goUp();
        return m_model.currentBytes();
    }();
    m_model.open(m_root + QStringLiteral("/a/b"));
    m_model.trash(big);
    EXPECT_EQ(m_trash.trashed(), QStringList{big.path});
    EXPECT_EQ(m_model.message(), QStringLiteral("Moved big.bin to the Trash. Empty the Trash to get the space."));
    m_model.goUp();
    EXPECT_EQ(m_model.currentBytes(), aBefore - big.bytes);
    m_model.open(m_root);
    EXPECT_EQ(m_model.currentBytes(), rootBefore - big.bytes);

    m_model.open(m_root + QStringLiteral("/a"));
    m_model.rescan();
    EXPECT_TRUE(m_model.scanning());
    EXPECT_EQ(m_model.current(), m_root);
    settle();
    EXPECT_EQ(m_model.current(), m_root + QStringLiteral("/a"));
}

} // namespace
} // namespace talvorn
