#include "platform/pasteboard/PasteboardXcb.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>

namespace talvorn::platform {
namespace {

using Item = Pasteboard::Item;

// Contents larger than one X request (a big screenshot) go out in increments; before, such a copy
// listed its type and then gave nothing, so no program could paste it.
QByteArray patterned(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 4099) & 0xff);
    return bytes;
}

TEST(PasteboardXcbX11Test, ContentsLargerThanOneRequestArriveWholeInIncrements) {
    TALVORN_REQUIRE_X_SERVER();
    auto board = PasteboardXcb::open();
    auto reader = PasteboardXcb::open();
    ASSERT_TRUE(board && reader);
    const QString type = QStringLiteral("image/png");
    // Larger than the 16 MiB a request can carry with big requests, and not a whole number of pieces.
    const QByteArray big = patterned(24 * 1024 * 1024 + 12345);
    const QByteArray small = patterned(1000);
    ASSERT_TRUE(board->write(Item{{{type, big}, {QStringLiteral("text/plain"), small}}}));

    const auto read = reader->largeData(type, 64 * 1024 * 1024);
    ASSERT_TRUE(read.has_value()) << "nothing arrived";
    EXPECT_EQ(read->size(), big.size());
    EXPECT_TRUE(*read == big) << "the pieces arrived out of order or damaged";
    // Small types of the same contents still come in one piece.
    EXPECT_EQ(reader->data(QStringLiteral("text/plain")), small);

    // Another program, through Xlib: xclip reads the same bytes.
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclip.isEmpty()) {
        if (::talvorn::testing::integrationRequired())
            FAIL() << "xclip is installed for make test";
        return;
    }
    QProcess process;
    process.start(xclip, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                          QStringLiteral("-t"), type});
    ASSERT_TRUE(process.waitForStarted(5000));
    QByteArray out;
    ASSERT_TRUE(::talvorn::testing::waitUntil([&] {
        out += process.readAllStandardOutput();
        return process.state() == QProcess::NotRunning;
    }, 30000)) << "xclip did not finish";
    out += process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(out.size(), big.size());
    EXPECT_TRUE(out == big);
}

TEST(PasteboardXcbX11Test, AReaderThatStopsHalfwayDoesNotHoldUpTheNextOne) {
    TALVORN_REQUIRE_X_SERVER();
    auto board = PasteboardXcb::open();
    auto reader = PasteboardXcb::open();
    ASSERT_TRUE(board && reader);
    const QString type = QStringLiteral("image/png");
    const QByteArray big = patterned(20 * 1024 * 1024);
    ASSERT_TRUE(board->write(Item{{{type, big}}}));
    // A limit below the size: the reader gives up after the announcement.
    EXPECT_FALSE(reader->largeData(type, 1024 * 1024).has_value());
    const auto again = reader->largeData(type, 64 * 1024 * 1024);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(*again == big);
}

} // namespace
} // namespace talvorn::platform
