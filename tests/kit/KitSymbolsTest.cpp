#include "TALVORN/kit/KitSymbols.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

using talvorn::KitSymbols;

namespace {

// How many pixels of the image are drawn, and whether every drawn pixel has the colour's hue.
struct Ink {
    int pixels = 0;
    bool allTinted = true;
};

Ink inkOf(const QPixmap& pixmap, const QColor& color) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 128)
                continue;
            ++ink.pixels;
            if (std::abs(pixel.red() - color.red()) > 8 || std::abs(pixel.green() - color.green()) > 8 ||
                std::abs(pixel.blue() - color.blue()) > 8)
                ink.allTinted = false;
        }
    }
    return ink;
}

} // namespace

TEST(KitSymbolsTest, EveryTableEntryNamesAnInstalledSvg) {
    if (!QDir(KitSymbols::defaultFolder()).exists())
        GTEST_SKIP() << "bootstrap-icons is not installed (scripts/install-deps installs it).";
    const QStringList names = KitSymbols::symbolNames();
    ASSERT_GT(names.size(), 200);
    for (const QString& name : names) {
        const QString path = KitSymbols::defaultFolder() + '/' + KitSymbols::iconName(name) + ".svg";
        EXPECT_TRUE(QFile::exists(path)) << name.toStdString() << " -> " << path.toStdString();
    }
}

TEST(KitSymbolsTest, TheKitsOwnSymbolsAreInTheTable) {
    for (const char* name :
         {"chevron.down", "arrow.up.forward", "keyboard", "magnifyingglass", "xmark.circle.fill",
          "exclamationmark.triangle.fill", "checkmark.circle.fill", "battery.75percent"})
        EXPECT_FALSE(KitSymbols::iconName(QString::fromLatin1(name)).isEmpty()) << name;
}

TEST(KitSymbolsTest, AMappedSymbolIsDrawnInItsColour) {
    if (!QDir(KitSymbols::defaultFolder()).exists())
        GTEST_SKIP() << "bootstrap-icons is not installed (scripts/install-deps installs it).";
    const QColor red(200, 30, 40);
    const Ink ink = inkOf(KitSymbols::pixmap(u"checkmark.circle.fill", 32, red, 1), red);
    EXPECT_GT(ink.pixels, 100);
    EXPECT_TRUE(ink.allTinted);
}

TEST(KitSymbolsTest, UnknownNamesAndMissingFilesFallBackToADrawnShape) {
    const QColor blue(20, 90, 220);
    const struct {
        const char16_t* symbol;
        QString folder;
    } cases[] = {
        {u"no.such.symbol", KitSymbols::defaultFolder()},
        {u"chevron.down", talvorn::testing::temporaryFolder()},
        {u"", KitSymbols::defaultFolder()},
    };
    for (const auto& c : cases) {
        const QPixmap pixmap = KitSymbols::pixmap(c.symbol, 24, blue, 2, c.folder);
        EXPECT_EQ(pixmap.size(), QSize(48, 48));
        const Ink ink = inkOf(pixmap, blue);
        EXPECT_GT(ink.pixels, 20);
        EXPECT_TRUE(ink.allTinted);
    }
}

TEST(KitSymbolsTest, DegenerateSizesNeverFail) {
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal infinity = std::numeric_limits<qreal>::infinity();
    for (const qreal side : {0.0, -5.0, nan, infinity}) {
        const QPixmap pixmap = KitSymbols::pixmap(u"plus", side, Qt::black, nan);
        EXPECT_FALSE(pixmap.isNull());
        EXPECT_LE(pixmap.width(), 4096);
    }
    QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    KitSymbols::paint(painter, QRectF(0, 0, 20, 20), u"plus", nan, Qt::black);
}
