/*
 * Drives the recording page and its region picker through real widgets and compares what they show
 * with the state of the controller. The picker tests stand alone, on a plain image and a pair of
 * callbacks that read and write the region. The page tests share a fixture holding a controller on
 * top of a scripted capture and a temporary folder, plus a page whose dialogs are replaced by
 * callbacks. Steps of the controller finish through the event loop, so a test clicks, waits for
 * the step to settle or the phase to change, and then looks at the page.
 */
#include "TALVORN/capture/recording/RecordingRegionView.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/capture/recording/ScreenRecordingFileStore.h"
#include "TALVORN/capture/recording/ScreenRecordingView.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/capture/recording/ScriptedRecordingCapture.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Phase = ScreenRecordingController::Phase;
using testing::waitUntil;
using testing::writeShot;

// None of the three colours has more blue than red, so the blue of a region outline stands out
// from the picture wherever it is drawn.
QByteArray previewPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(70, 70, 70));
    QPainter painter(&image);
    painter.fillRect(QRect(width / 10, height / 10, width / 3, height / 3), QColor(220, 220, 210));
    painter.fillRect(QRect(width / 2, height / 2, width / 3, height / 4), QColor(250, 180, 60));
    // The painter has to let go of the image before the image is saved.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

TEST(RecordingRegionViewTest, DragsMapToWholePreviewPixelsClampedToThePicture)
{
    ScreenshotImage image;
    image.width = 1040;
    image.height = 520;
    std::optional<ScreenshotRegion> written;
    RecordingRegionView picker(image, {[&] { return written.value_or(ScreenshotRegion{}); },
                                       [&](const ScreenshotRegion& r) { written = r; }});
    // The 1040 by 520 picture would fit the width at 0.77, but 260 points of height allow only
    // 0.5. It is then 520 points wide, which leaves (800 - 520) / 2 = 140 on either side.
    picker.resize(800, RecordingRegionView::pickerHeight);
    EXPECT_DOUBLE_EQ(picker.scale(), 0.5) << "the height limits it";
    EXPECT_EQ(picker.pictureArea(), QRectF(140, 0, 520, 260)) << "centred";
    EXPECT_EQ(picker.pixelAt({100.7, 0}).x(), 201) << "201.4 is cut toward zero";

    struct Case {
        const char* what;
        QPointF from;
        QPointF to;
        ScreenshotRegion region;
    };
    // Points count from the picture's top-left corner and are doubled at scale 0.5. In the first
    // case x runs from 201 to 600, a width of 399, and y from 20 to 200. In the third the far
    // corner is held at 1040 by 520, so 800, 400 leaves 240 by 120. A flat drag keeps its height
    // of 0.
    const Case cases[] = {
        {"top-left to bottom-right", {100.7, 10}, {300, 100}, {201, 20, 399, 180}},
        {"bottom-right to top-left", {300, 100}, {100.7, 10}, {201, 20, 399, 180}},
        {"past the right and bottom edges", {400, 200}, {900, 700}, {800, 400, 240, 120}},
        {"before the left and top edges", {-30, -5}, {10, 10}, {0, 0, 20, 20}},
        {"purely horizontal", {10, 50}, {200, 50}, {20, 100, 380, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picker.regionBetween(c.from, c.to), c.region) << c.what;

    // Through the pointer: a move under a point starts nothing, a click leaves the region alone, and
    // every further move writes; the preview's data could not be decoded and the drag still works.
    const QPoint origin = picker.pictureArea().topLeft().toPoint();
    QTest::mousePress(&picker, Qt::LeftButton, {}, origin + QPoint(20, 20));
    // Built by hand because QTest::mouseMove takes whole points; this move is about 0.71 points
    // long.
    QMouseEvent small(QEvent::MouseMove, QPointF(origin + QPoint(20, 20)) + QPointF(0.5, 0.5), QPointF(), Qt::NoButton,
                      Qt::LeftButton, {});
    QCoreApplication::sendEvent(&picker, &small);
    EXPECT_FALSE(written) << "under one point is no drag";
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, origin + QPoint(20, 20));
    EXPECT_FALSE(written) << "a click writes nothing";
    QTest::mousePress(&picker, Qt::LeftButton, {}, origin + QPoint(20, 20));
    // In picture points the drag goes from 20, 20 to 60, 30, which doubles to the pixels 40, 40
    // and 120, 60: a region of 80 by 20. The next move ends at pixel 240, 140 while the start
    // stays put.
    QTest::mouseMove(&picker, origin + QPoint(60, 30));
    EXPECT_EQ(written, (ScreenshotRegion{40, 40, 80, 20}));
    QTest::mouseMove(&picker, origin + QPoint(120, 70));
    EXPECT_EQ(written, (ScreenshotRegion{40, 40, 200, 100})) << "written on every change, not at the end";
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, origin + QPoint(120, 70));

    // A picture smaller than the area is enlarged.
    image.width = 100;
    image.height = 50;
    // At 800 by 260 points the width would allow a scale of 8 and the height 260 / 50 = 5.2; the
    // smaller one wins.
    picker.setImage(image);
    EXPECT_DOUBLE_EQ(picker.scale(), 5.2);
}

TEST(RecordingRegionViewTest, OnlyARegionWithinThePictureIsDrawn)
{
    ScreenshotImage image;
    image.width = 400;
    image.height = 200;
    image.png = previewPng(400, 200);
    ScreenshotRegion region{100, 50, 100, 50};
    RecordingRegionView picker(image, {[&] { return region; }, [&](const ScreenshotRegion& r) { region = r; }});
    picker.resize(520, RecordingRegionView::pickerHeight);
    // Renders the picker afresh on each call, so a changed region shows without an explicit
    // update. The pixel is scaled and shifted to where the picture lies in the widget. The margin
    // of 40 keeps the greys and warm tones of the preview from passing as blue.
    const auto blueAt = [&](QPointF pixel) {
        const QImage shown = picker.grab().toImage();
        const QPointF at = picker.pictureArea().topLeft() + pixel * picker.scale();
        const QColor colour = shown.pixelColor(at.toPoint());
        return colour.blue() > colour.red() + 40;
    };
    EXPECT_TRUE(blueAt({100, 50})) << "the outline at the region's corner";
    // 300 + 101 = 401 is more than the width of 400. The picker reads the region through its
    // callback, so assigning the variable is enough.
    region = {300, 50, 101, 50}; // one pixel past the right edge
    EXPECT_FALSE(blueAt({300, 50})) << "kept but not drawn";
}

class ScreenRecordingViewTest : public ::testing::Test {
protected:
    // The folder for finished files must exist before a test chooses it. The display comes first
    // and the window second, and the preview has the display's 1440 by 900 pixels, which the
    // region numbers in the tests build on.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(videos()));
        m_capture->listed = {
            ScreenshotCaptureTarget::display(1, QStringLiteral("00000000-0000-0000-0000-000000000001"), QStringLiteral("Built-in Display"),
                                             1440, 900),
            ScreenshotCaptureTarget::window(7, 1, QStringLiteral("org.example.Editor"), 1.0, QStringLiteral("Editor"),
                                            QStringLiteral("Notes — Editor"))};
        m_capture->previewPng = previewPng(1440, 900);
    }
    QString videos() const { return m_root.path() + QStringLiteral("/Videos"); }

    // Stands in for the dialogs. Choosing a folder answers at once with videos(), while the
    // discard question only stores its two callbacks, so a test gives the answer itself: m_closed
    // alone keeps the recording, m_discard followed by m_closed throws it away.
    void makePage()
    {
        ScreenRecordingView::Dependencies dependencies{controller};
        dependencies.chooseFolder = [this](std::function<void(QString)> chosen) { chosen(videos()); };
        dependencies.confirmDiscard = [this](std::function<void()> discard, std::function<void()> closed) {
            m_discard = std::move(discard);
            m_closed = std::move(closed);
        };
        dependencies.reveal = [this](const QString& file) { m_revealed = file; };
        page = std::make_unique<ScreenRecordingView>(dependencies);
        page->resize(820, 1180);
        page->show(); // laid out at its own size, as the shots show it
    }
    // The condition also holds when no step was ever started, so it does not prove that one ran;
    // the checks after it have to do that.
    bool settled() { return waitUntil([this] { return !controller.task(); }, 10000); }
    // Finds hidden buttons too, by their exact text. A missing one fails the test and yields null,
    // so even a check that a button is not shown needs that button to exist on the page.
    QPushButton* button(const QString& title) const
    {
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->text() == title)
                return b;
        ADD_FAILURE() << "no button " << title.toStdString();
        return nullptr;
    }
    // Asks for visibility relative to the page, so a widget inside a hidden group counts as
    // hidden. Null counts as not shown.
    bool shows(QWidget* widget) const { return widget && widget->isVisibleTo(page.get()); }
    bool showsButton(const QString& title) const { return shows(button(title)); }
    // Looks a control up by type and accessible name, so renaming either breaks the tests. Like
    // button(), it records a failure and returns null when nothing matches.
    template <class T>
    T* named(const QString& name) const
    {
        for (T* w : page->findChildren<T*>())
            if (w->accessibleName() == name)
                return w;
        ADD_FAILURE() << "no control " << name.toStdString();
        return nullptr;
    }
    // Matches the whole text of a visible label. Unlike button(), a missing text is a plain false,
    // so it can be used to check for absence.
    bool showsText(const QString& text) const
    {
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->text() == text && label->isVisibleTo(page.get()))
                return true;
        return false;
    }

    // Declared first and so destroyed last: the folder outlasts the store and the controller that
    // work in it.
    QTemporaryDir m_root;
    // Has to stand before m_store, whose initializer dereferences it.
    std::shared_ptr<FileOpsLinux> m_ops = std::make_shared<FileOpsLinux>();
    std::shared_ptr<testing::ScriptedRecordingCapture> m_capture = std::make_shared<testing::ScriptedRecordingCapture>();
    std::shared_ptr<ScreenRecordingFileStore> m_store = std::make_shared<ScreenRecordingFileStore>(*m_ops, m_root.path() + QStringLiteral("/Drafts"));
    ScreenRecordingController controller{{m_capture, m_store, m_ops, false, {}, {}}};
    // Declared after the controller, so the page is gone before the controller it shows.
    std::unique_ptr<ScreenRecordingView> page;
    std::function<void()> m_discard;
    std::function<void()> m_closed;
    QString m_revealed;
};

TEST_F(ScreenRecordingViewTest, OffShowsOnlyThePlaceholderAndSwitchingOnChecksTheDrafts)
{
    makePage();
    EXPECT_TRUE(showsText(QStringLiteral("Screen Recording Is Off")));
    EXPECT_FALSE(showsButton(QStringLiteral("Start Recording")));
    EXPECT_FALSE(controller.task()) << "nothing runs for a module that is off";
    writeShot(*page, QStringLiteral("screen-recording-page-off"));

    controller.setEnabled(true);
    // Read before the event loop gets a turn, so the step has begun but cannot have been completed
    // through it.
    EXPECT_EQ(controller.message(), QStringLiteral("Checking recording drafts")) << "switching on checks the drafts";
    EXPECT_TRUE(showsButton(QStringLiteral("Cancel"))) << "the step's progress row";
    ASSERT_TRUE(settled());
    EXPECT_FALSE(showsText(QStringLiteral("Screen Recording Is Off")));
    EXPECT_TRUE(showsButton(QStringLiteral("Start Recording")));
    // Visible but disabled, as neither a source nor a folder has been chosen yet.
    EXPECT_FALSE(button(QStringLiteral("Start Recording"))->isEnabled());

    // A page opened on a module that is on checks at once.
    page.reset();
    // The controller outlived the first page and is still switched on, so it is the new page that
    // sets off this check.
    makePage();
    EXPECT_EQ(controller.message(), QStringLiteral("Checking recording drafts"));
    ASSERT_TRUE(settled());
    // A capture left over with nothing running asks to stop again, even with the module off.
    m_capture->active = true;
    controller.setEnabled(false);
    EXPECT_TRUE(showsButton(QStringLiteral("Stop Again")));
    EXPECT_TRUE(showsText(QStringLiteral("Screen Recording Is Off")));
}

TEST_F(ScreenRecordingViewTest, SourcesRegionsAndOptionsAreTheControllers)
{
    controller.setEnabled(true);
    makePage();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(showsButton(QStringLiteral("Allow Screen Recording…"))) << "access is there";
    // The source list holds the scripted targets only after a refresh has settled.
    button(QStringLiteral("Refresh Sources"))->click();
    ASSERT_TRUE(settled());
    // Row 0 is the prompt, so the display is row 1 and the window row 2. The tests emit activated
    // themselves, as a user's choice would; the signal alone does not move the current index.
    auto* source = named<QComboBox>(QStringLiteral("Capture Source"));
    ASSERT_EQ(source->count(), 3);
    EXPECT_EQ(source->itemText(0), QStringLiteral("Choose a Display or Window"));
    EXPECT_EQ(source->itemText(2), m_capture->listed[1].title) << "titles as they are";
    writeShot(*page, QStringLiteral("screen-recording-page-idle"));

    // A window has no region; a display offers Select Region… alone until it has one.
    source->activated(2);
    EXPECT_EQ(controller.selectedID(), m_capture->listed[1].id);
    EXPECT_FALSE(showsButton(QStringLiteral("Select Region…")));
    source->activated(1);
    EXPECT_TRUE(showsButton(QStringLiteral("Select Region…")));
    EXPECT_FALSE(showsButton(QStringLiteral("Use Entire Display")));
    EXPECT_FALSE(shows(page->regionPicker()));
    // The preview is fetched as a step of its own, and the region and the picker are there once it
    // has settled.
    button(QStringLiteral("Select Region…"))->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(controller.options().region, (ScreenshotRegion{0, 0, 1440, 900})) << "the whole picture at first";
    EXPECT_EQ(controller.message(), QStringLiteral("Drag over the preview or edit the pixel coordinates to choose a region."));
    ASSERT_TRUE(shows(page->regionPicker()));
    EXPECT_TRUE(showsButton(QStringLiteral("Use Entire Display")));
    // The field groups digits by locale, for example 1,440, so the expected text has to come from
    // QLocale as well.
    EXPECT_EQ(named<QLineEdit>(QStringLiteral("Width"))->text(), QLocale().toString(1440));

    // The fields write whole numbers only; a region past the picture is kept but cannot start.
    named<QLineEdit>(QStringLiteral("X"))->setText(QString());
    // Each key is taken on its own: 1, then 12, then the unusable 12a, which leaves the last good
    // value in place.
    QTest::keyClicks(named<QLineEdit>(QStringLiteral("X")), QStringLiteral("12a"));
    EXPECT_EQ(controller.options().region->x, 12) << "\"12a\" is not a number: 12 stays";
    QLineEdit* width = named<QLineEdit>(QStringLiteral("Width"));
    // Selecting first makes the typed digits replace the old width instead of adding to it.
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("1500"));
    EXPECT_EQ(controller.options().region, (ScreenshotRegion{12, 0, 1500, 900}));
    // With a source and a folder chosen, the region is what still blocks the start: 12 + 1500 =
    // 1512 lies past the width of 1440.
    button(QStringLiteral("Choose Folder…"))->click();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(button(QStringLiteral("Start Recording"))->isEnabled()) << "a region past the preview";
    // A drag over the picker writes the region.
    RecordingRegionView* picker = page->regionPicker();
    // The layout has to be settled before the picker is measured, or the points below could be
    // worked out from an outdated size.
    page->layout()->activate();
    const QPointF origin = picker->pictureArea().topLeft();
    const double scale = picker->scale();
    // The drag covers preview pixels 144, 90 to 864, 540, a width of 720. Mouse positions are
    // whole points, and with 900 pixels shown on 260 points, half a point is about 1.7 pixels;
    // this is why the checks below allow 2 and 3 pixels.
    QTest::mousePress(picker, Qt::LeftButton, {}, (origin + QPointF(144, 90) * scale).toPoint());
    QTest::mouseMove(picker, (origin + QPointF(864, 540) * scale).toPoint());
    QTest::mouseRelease(picker, Qt::LeftButton, {}, (origin + QPointF(864, 540) * scale).toPoint());
    const ScreenshotRegion dragged = *controller.options().region;
    EXPECT_NEAR(double(dragged.x), 144, 2);
    EXPECT_NEAR(double(dragged.width), 720, 3);
    EXPECT_TRUE(button(QStringLiteral("Start Recording"))->isEnabled());
    writeShot(*page, QStringLiteral("screen-recording-page-region"));
    button(QStringLiteral("Use Entire Display"))->click();
    EXPECT_FALSE(controller.options().region);
    EXPECT_FALSE(shows(page->regionPicker()));
    EXPECT_TRUE(controller.preview()) << "the preview stays";

    // Options: two frame rates, a 1…10 minute stepper, the captions and the microphone row follow.
    auto* rate = named<QComboBox>(QStringLiteral("Frame Rate"));
    ASSERT_EQ(rate->count(), 2);
    EXPECT_EQ(rate->itemText(0), QStringLiteral("15 fps"));
    rate->activated(0);
    EXPECT_EQ(controller.options().framesPerSecond, 15);
    auto* minutes = named<QSpinBox>(QStringLiteral("Time limit"));
    EXPECT_EQ(minutes->minimum(), 1);
    EXPECT_EQ(minutes->maximum(), 10);
    minutes->setValue(7);
    EXPECT_EQ(controller.options().maximumMinutes, 7);
    // A missing box would go unnoticed in this loop; the check of the microphone option after it
    // catches that.
    for (QCheckBox* box : page->findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("Microphone"))
            box->click();
    EXPECT_TRUE(controller.options().microphone);
    EXPECT_TRUE(showsButton(QStringLiteral("Allow Microphone…")));
    EXPECT_FALSE(button(QStringLiteral("Start Recording"))->isEnabled()) << "the microphone is not allowed";
    // The typed letter lands at the end of the default name, behind its extension, and reaches the
    // controller as it is.
    QTest::keyClicks(named<QLineEdit>(QStringLiteral("New MP4 File Name")), QStringLiteral("x"));
    EXPECT_EQ(controller.name(), QStringLiteral("Screen Recording.mp4x"));

    // A refresh that no longer lists the source falls back to no selection.
    m_capture->listed.removeFirst();
    // The display was the selected source, and the list now holds just the window. Falling back to
    // the prompt also takes the region button away.
    button(QStringLiteral("Refresh Sources"))->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(source->currentIndex(), 0);
    EXPECT_FALSE(showsButton(QStringLiteral("Select Region…")));
}

// Four recordings run one after another on the same page, and each relies on what the one before
// left: the source and folder chosen here, the single saved file, the draft of the failed save.
// Moving or removing a part changes what the later checks see.
TEST_F(ScreenRecordingViewTest, ARecordingRunsFromThePageAndIsSavedOrDiscarded)
{
    controller.setEnabled(true);
    makePage();
    ASSERT_TRUE(settled());
    button(QStringLiteral("Refresh Sources"))->click();
    ASSERT_TRUE(settled());
    named<QComboBox>(QStringLiteral("Capture Source"))->activated(1);
    button(QStringLiteral("Choose Folder…"))->click();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(showsText(QDir(videos()).absolutePath()) || showsText(videos()));
    ASSERT_TRUE(button(QStringLiteral("Start Recording"))->isEnabled());

    button(QStringLiteral("Start Recording"))->click();
    ASSERT_TRUE(waitUntil([&] { return controller.phase() == Phase::recording; }, 10000));
    m_capture->reported = {7.4, 3'400'000};
    // The scripted figures reach the page through this tick: 7.4 seconds read 0:07, and 3,400,000
    // bytes are written in SI units, 3.4 MB in an English locale.
    controller.tick(5);
    EXPECT_TRUE(showsText(QStringLiteral("0:07")));
    EXPECT_TRUE(showsText(QLocale().formattedDataSize(3'400'000, 1, QLocale::DataSizeSIFormat)));
    EXPECT_FALSE(showsButton(QStringLiteral("Start Recording"))) << "settings hide while recording";
    writeShot(*page, QStringLiteral("screen-recording-page-recording"));

    // Cancel Recording… asks; Keep Recording changes nothing.
    button(QStringLiteral("Cancel Recording…"))->click();
    EXPECT_TRUE(page->confirmsDiscard());
    // Closing the question without calling m_discard is the answer that keeps the recording.
    m_closed();
    EXPECT_FALSE(page->confirmsDiscard());
    EXPECT_EQ(controller.phase(), Phase::recording);

    button(QStringLiteral("Stop and Save"))->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(controller.message(), QStringLiteral("Recording saved."));
    ASSERT_TRUE(showsButton(QStringLiteral("Show in Folder")));
    button(QStringLiteral("Show in Folder"))->click();
    EXPECT_EQ(m_revealed, controller.output()->url.toLocalFile());

    // The next one is discarded through the confirmation; its start removed the saved row.
    controller.setName(QStringLiteral("Second"));
    button(QStringLiteral("Start Recording"))->click();
    EXPECT_FALSE(showsButton(QStringLiteral("Show in Folder")));
    ASSERT_TRUE(waitUntil([&] { return controller.phase() == Phase::recording; }, 10000));
    button(QStringLiteral("Cancel Recording…"))->click();
    // Discarding comes first and closing second, the way a confirmed question ends.
    m_discard();
    m_closed();
    ASSERT_TRUE(settled());
    EXPECT_EQ(controller.message(), QStringLiteral("Recording cancelled. Its draft was removed."));
    // The one file is the first recording. Drafts live in a folder beside videos(), so they would
    // not be counted here.
    EXPECT_EQ(QDir(videos()).entryList(QDir::Files).size(), 1);

    // A draft a failed save left: the drafts group and the keep action.
    m_capture->writes = QByteArrayLiteral("not a movie");
    // Content that is no movie makes the save fail, so the draft stays behind and both a recovery
    // folder and a cleanup issue are reported.
    controller.setName(QStringLiteral("Third"));
    button(QStringLiteral("Start Recording"))->click();
    ASSERT_TRUE(waitUntil([&] { return controller.phase() == Phase::recording; }, 10000));
    button(QStringLiteral("Stop and Save"))->click();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(controller.recoveryFolder());
    EXPECT_TRUE(showsButton(QStringLiteral("Open Recovery Folder")));
    writeShot(*page, QStringLiteral("screen-recording-page-drafts"));
    ASSERT_TRUE(controller.cleanupIssue());
    EXPECT_FALSE(button(QStringLiteral("Start Recording"))->isEnabled()) << "a draft waits for review";
    // Takes effect at once, with no step to wait for: the issue is cleared and a new recording may
    // start.
    button(QStringLiteral("Keep Draft for Review"))->click();
    EXPECT_FALSE(controller.cleanupIssue());
    EXPECT_FALSE(showsButton(QStringLiteral("Keep Draft for Review")));
    EXPECT_TRUE(button(QStringLiteral("Start Recording"))->isEnabled()) << "kept for review, recording goes on";

    // Switched off while recording: the save's status row shows above the placeholder.
    m_capture->writes.clear();
    // The scripted content was cleared just above, so this recording can be saved again.
    controller.setName(QStringLiteral("Fourth"));
    button(QStringLiteral("Start Recording"))->click();
    ASSERT_TRUE(waitUntil([&] { return controller.phase() == Phase::recording; }, 10000));
    // Switching off starts the stop and the save as a task but does not wait for them. Until the
    // event loop runs, the phase is still recording, so the placeholder and the Stop and Save
    // button show together.
    controller.setEnabled(false);
    ASSERT_TRUE(controller.task());
    EXPECT_TRUE(showsText(QStringLiteral("Screen Recording Is Off")));
    ASSERT_EQ(controller.phase(), Phase::recording) << "the stop is taken on from the event loop";
    EXPECT_TRUE(showsButton(QStringLiteral("Stop and Save")));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(showsButton(QStringLiteral("Stop and Save")));
    // The recording is saved although the module is off, and the name Fourth was given its
    // extension on the way.
    EXPECT_TRUE(QFileInfo::exists(videos() + QStringLiteral("/Fourth.mp4")));
}

} // namespace
} // namespace talvorn
