/*
 * Sets a picture through the GNOME backend and reads the stored settings back, both as raw text
 * and through the backend's own getters, skipping when the settings schema is absent.
 */
#include "platform/desktop/DesktopPicturesGnome.h"

#include "tests/support/TestSupport.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

using talvorn::platform::DesktopPictureOptions;
using talvorn::platform::DesktopPicturesGnome;
using talvorn::platform::DesktopScreen;

TEST(DesktopPicturesGnome, oneSetWritesThePictureForLightAndDarkAndItsPlacementAsAFileURI) {
    auto gnome = DesktopPicturesGnome::open(
        [] { return QList<DesktopScreen>{{1, QStringLiteral("eDP-1"), QRect(0, 0, 2560, 1600), true}}; }, true);
    if (!gnome)
        TALVORN_SKIP_UNLESS_REQUIRED("GNOME's background settings schema is not installed here.");
    EXPECT_FALSE(gnome->setsEachDisplay());
    // The # is the telling character: left bare in a URI it starts the fragment, so toLocalFile()
    // would give the path cut before "#1.jpg".
    const QString path = QStringLiteral("/tmp/it's \"odd\" $HOME #1.jpg");
    ASSERT_OK(gnome->setPicture(1, path, {DesktopPictureOptions::Scaling::proportional, false, QColor(0x1A, 0x2B, 0x3C)}));
    const QString uri = gnome->settingText("picture-uri");
    EXPECT_TRUE(uri.startsWith(QStringLiteral("file:///tmp/"))) << uri.toStdString();
    EXPECT_FALSE(uri.contains(QLatin1Char('"')) || uri.contains(QLatin1Char(' '))) << "every special character is encoded";
    EXPECT_EQ(QUrl(uri).toLocalFile(), path);
    // GNOME keeps a separate picture for the dark style; without this write the old one would show
    // there.
    EXPECT_EQ(gnome->settingText("picture-uri-dark"), uri);
    EXPECT_EQ(gnome->settingText("picture-options"), QStringLiteral("scaled"));
    EXPECT_EQ(gnome->settingText("primary-color"), QStringLiteral("#1A2B3C"));
    EXPECT_EQ(gnome->currentPicture(1), path);
    const DesktopPictureOptions read = gnome->currentOptions(1);
    EXPECT_FALSE(read.allowsClipping);
    EXPECT_EQ(read.fillColor, QColor(0x1A, 0x2B, 0x3C));

    // The second set overwrites the first, so "scaled" turning into "centered" shows that the
    // placement follows the options.
    ASSERT_OK(gnome->setPicture(1, path, {DesktopPictureOptions::Scaling::none, false, QColor(Qt::black)}));
    EXPECT_EQ(gnome->settingText("picture-options"), QStringLiteral("centered"));
}

} // namespace
