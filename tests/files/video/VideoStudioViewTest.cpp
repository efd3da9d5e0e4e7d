/*
 * Checks the video studio's wording, then walks the whole widget through one real conversion. The
 * first test feeds hand-filled items to the static caption function. The second puts a view over a
 * live converter, replaces both choosers with lambdas, clicks the buttons and compares what the
 * view shows with what the converter holds. Its steps build on each other: files must be loaded
 * and estimated before the chips are tried, and the first format must be chosen again before
 * saving.
 */
#include "TALVORN/files/videoviews/VideoStudioView.h"

#include "TALVORN/files/studio/StudioChips.h"
#include "TALVORN/files/studio/StudioDone.h"
#include "TALVORN/files/studio/StudioFiles.h"
#include "TALVORN/files/studio/StudioSaveBar.h"
#include "TALVORN/files/video/VideoQuickConverter.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/V2Button.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/files/video/VideoFixtures.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

constexpr int bound = 30000;

TEST(VideoStudioViewTest, CaptionsAndTimes)
{
    VideoQuickItem item;
    // 3725 s is 1 h, 2 min and 5 s, so minutes and seconds are padded to two digits once there are
    // hours. Below an hour the leading part goes: 83 s reads 1:23.
    item.duration = 3725;
    item.size = QSizeF(1920, 1080);
    EXPECT_EQ(VideoStudioView::caption(item), QStringLiteral("1:02:05 · 1920×1080"));
    item.duration = 83;
    EXPECT_EQ(VideoStudioView::caption(item), QStringLiteral("1:23 · 1920×1080"));
    // Once a source size and an estimate are known, they replace length and dimensions. Megabytes
    // are decimal here: 120'000'000 bytes read 120.0 MB.
    item.bytes = 120'000'000;
    item.estimate = 14'200'000;
    EXPECT_EQ(VideoStudioView::caption(item), QStringLiteral("120.0 MB → ≈ 14.2 MB"));
    // A running item shows only its progress. 0.425 is 42.5 %, which is rounded up to 43, not cut
    // to 42.
    item.state = {VideoQuickItem::State::Kind::working, 0.425, {}};
    EXPECT_EQ(VideoStudioView::caption(item), QStringLiteral("43 %"));
    item.state = {VideoQuickItem::State::Kind::working, 0, {}};
    EXPECT_EQ(VideoStudioView::caption(item), QStringLiteral("0 %"));
    item.state = {VideoQuickItem::State::Kind::failed, 0, QStringLiteral("This video has no sound to keep.")};
    EXPECT_EQ(VideoStudioView::caption(item), QStringLiteral("Couldn't convert"));
    // The size after saving comes from the file at the state's path, not from the estimate, which
    // is still 14'200'000 here. No such file exists, so it reads 0 bytes.
    item.state = {VideoQuickItem::State::Kind::done, 1, QStringLiteral("/nowhere/gone.mp4")};
    EXPECT_EQ(VideoStudioView::caption(item), QStringLiteral("Saved · 0 bytes"));
}

TEST(VideoStudioViewTest, TheStudioFollowsTheConverterFromEmptyToDone)
{
    const QString folder = testing::temporaryFolder();
    QStringList clips;
    for (const char* name : {"Beach.mp4", "Garden.mp4"})
        clips.append(testing::makeClip(folder, QString::fromLatin1(name), QStringLiteral("320x240"), 2.0, 24));
    platform::FakeDefaults defaults;
    VideoQuickConverter converter(defaults);
    // The file chooser hands out this list once and leaves it empty, so a second opening would act
    // like a cancelled one. Both lambdas hold references, so these variables and the converter are
    // declared before the view and outlive it.
    QStringList chosen = clips;
    std::optional<QString> chosenFolder;
    VideoStudioView view(VideoStudioView::Dependencies{converter,
                                                       {},
                                                       [&chosen](QWidget*) { return std::exchange(chosen, QStringList()); },
                                                       [&chosenFolder](QWidget*) { return chosenFolder; }});
    view.resize(760, 720);
    view.show();
    EXPECT_TRUE(view.files()->isEmpty());
    EXPECT_FALSE(view.saveBar()->isVisibleTo(&view));
    testing::writeShot(view, QStringLiteral("video-studio-empty"));

    view.files()->chooseButton()->click();
    // Loading goes on after the click returns. Two items may be listed while loading is still
    // under way, so both conditions are needed before the texts are compared.
    ASSERT_TRUE(testing::waitUntil([&] { return converter.items().size() == 2 && !converter.loading(); }, bound));
    ASSERT_TRUE(testing::waitUntil([&] { return converter.estimatedTotal().has_value(); }, bound));
    EXPECT_FALSE(view.files()->isEmpty());
    EXPECT_TRUE(view.headerText().startsWith(QStringLiteral("2 videos · ")));
    EXPECT_EQ(view.saveBar()->saveButton()->text(), QStringLiteral("Convert 2 Videos"));
    EXPECT_TRUE(view.saveBar()->saveButton()->isEnabled());
    EXPECT_TRUE(view.muteSwitch()->isVisibleTo(&view));
    EXPECT_TRUE(view.estimatePanel()->isVisibleTo(&view));
    EXPECT_TRUE(view.estimateText().contains(QStringLiteral(" → about ")));
    // The arrow points the way the estimate goes.
    {
        // How well the clips compress depends on the encoder, so the expected arrow is worked out
        // from the converter's own totals, not written down. The word "larger" may appear only
        // when the estimate exceeds the source.
        const std::optional<qint64> estimate = converter.estimatedTotal();
        ASSERT_TRUE(estimate);
        const qint64 before = converter.totalBytes();
        EXPECT_EQ(view.estimateArrow(), *estimate < before ? QStringLiteral("↘") : *estimate > before ? QStringLiteral("↗")
                                                                                                      : QStringLiteral("→"));
        EXPECT_EQ(view.estimateDetail().contains(QStringLiteral("larger")), *estimate > before);
    }
    EXPECT_EQ(view.sizeStepTitle(), QStringLiteral("Size"));
    EXPECT_EQ(view.sizeStepHint(), QStringLiteral("Never enlarged"));
    EXPECT_EQ(view.tileCaptions().size(), 2);
    // New tiles are shown by a posted event.
    QCoreApplication::processEvents();
    testing::writeShot(view, QStringLiteral("video-studio-rows"));

    // GIF: width chips without "Original", the frame rate step in place of the sound switch.
    view.formats()->chip(4)->click();
    EXPECT_EQ(converter.format(), VideoQuickFormat::gif);
    EXPECT_EQ(view.sizeStepTitle(), QStringLiteral("Width"));
    EXPECT_EQ(view.sizeStepHint(), QStringLiteral("The first minute, 12 frames a second"));
    EXPECT_FALSE(view.sizes()->chip(0)->isVisibleTo(&view));
    EXPECT_EQ(view.sizes()->chip(1)->text(), QStringLiteral("960 px"));
    EXPECT_EQ(view.sizes()->chip(4)->text(), QStringLiteral("480 px"));
    EXPECT_TRUE(view.rateStep()->isVisibleTo(&view));
    EXPECT_FALSE(view.muteSwitch()->isVisibleTo(&view));
    // Sound only: no size, no switch.
    view.formats()->chip(3)->click();
    EXPECT_FALSE(view.sizeStep()->isVisibleTo(&view));
    EXPECT_FALSE(view.muteSwitch()->isVisibleTo(&view));
    EXPECT_FALSE(view.rateStep()->isVisibleTo(&view));
    view.formats()->chip(0)->click();

    // A cancelled folder chooser keeps "next to the originals".
    view.saveBar()->folderButton()->click();
    // No folder set means the results go beside the clips, which the later check for the Beach
    // file in the clips' folder relies on.
    EXPECT_FALSE(converter.folder());

    view.saveBar()->saveButton()->click();
    ASSERT_TRUE(converter.running());
    EXPECT_FALSE(view.addButton()->isEnabled());
    EXPECT_FALSE(view.clearButton()->isEnabled());
    EXPECT_FALSE(view.done()->isVisibleTo(&view));
    // A short clip may finish before a percentage is ever seen, so the end of the run also ends
    // this wait.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return !converter.running() || view.tileCaptions().value(0).endsWith(QStringLiteral(" %")); }, bound));
    QCoreApplication::processEvents();
    testing::writeShot(view, QStringLiteral("video-studio-converting"));
    ASSERT_TRUE(testing::waitUntil([&] { return !converter.running(); }, bound));
    EXPECT_EQ(view.saveBar()->statusText(), QStringLiteral("Saved 2 files."));
    EXPECT_TRUE(view.done()->isVisibleTo(&view));
    EXPECT_EQ(view.done()->title(), QStringLiteral("Saved 2 files"));
    // Both new files are named, not only the first.
    QStringList made;
    for (const QString& path : converter.savedFiles())
        made.append(QFileInfo(path).fileName());
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(view.done()->itemName(), made.join(QStringLiteral(", ")));
    EXPECT_TRUE(view.tileCaptions().value(0).startsWith(QStringLiteral("Saved · ")));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Beach (1080p).mp4"))));
    QCoreApplication::processEvents();
    testing::writeShot(view, QStringLiteral("video-studio-done"));

    // One row: "Convert", "1 video · ".
    converter.remove(converter.items().at(1).id);
    // The row was taken out of the converter directly, so the changed button and header show that
    // the view follows the converter and not just its own clicks.
    EXPECT_EQ(view.saveBar()->saveButton()->text(), QStringLiteral("Convert"));
    EXPECT_TRUE(view.headerText().startsWith(QStringLiteral("1 video · ")));
    view.clearButton()->click();
    EXPECT_TRUE(view.files()->isEmpty());
}

} // namespace
} // namespace talvorn
