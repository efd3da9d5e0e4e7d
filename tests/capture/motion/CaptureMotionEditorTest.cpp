/*
 * Drives the motion editor from its window down to its document and the draft it keeps beside the
 * recording. The fixture makes a short real recording and a library for each test, and tests then
 * use the controls as a user would. Loading, previews and exports finish later on the event loop,
 * so a test waits for the document to settle before it reads results. Drafts outlive the window,
 * which lets a second window show what the first one stored. A last test checks that capture cards
 * offer editing for recordings and pictures alike.
 */
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/motion/CaptureMotionEditorWindow.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "tests/capture/motion/MotionTestMedia.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

class CaptureMotionEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The subtitles checked below contain decimal numbers such as 6.0, and a system locale
        // could write them with a comma.
        QLocale::setDefault(QLocale::c());
        folder = testing::temporaryFolder();
        recording = QDir(folder).filePath(QStringLiteral("Demo.mov"));
        testing::makeTestRecording(recording, 6, 320, 240);
        library = std::make_unique<CaptureLibrary>(folder);
        auto made = CaptureLibrary::makeItem(folder, QStringLiteral("Demo.mov"));
        ASSERT_TRUE(made.has_value());
        item = *made;
    }
    // Waits up to a minute until the recording is loaded and neither a preview nor an export is
    // under way. It returns false when the time runs out, so callers assert on it. A recording
    // that can't be opened never gets ready, and the test for that case waits for the issue
    // instead.
    bool settled(CaptureMotionDocument& d) {
        return testing::waitUntil([&d] { return d.ready() && !d.previewPending() && !d.exporting(); }, 60000);
    }
    QString folder;
    QString recording;
    std::unique_ptr<CaptureLibrary> library;
    CaptureItem item;
};

TEST_F(CaptureMotionEditorTest, OpensWithTheRecordingsLengthAndItsDraft) {
    {
        // The inner block destroys this window before the next one opens, so the choices seen
        // there must come from the draft.
        CaptureMotionEditorWindow window(item, *library);
        CaptureMotionEditorView& view = window.view();
        // Nothing is loaded yet at this point, so saving must be off until the document is ready.
        EXPECT_FALSE(view.save()->isEnabled());
        EXPECT_EQ(view.subtitle(), QStringLiteral("Opening…"));
        window.show();
        ASSERT_TRUE(settled(view.document()));
        EXPECT_NEAR(view.document().duration(), 6, 0.05);
        EXPECT_EQ(view.subtitle(), QStringLiteral("6.0 s · 320 × 240 px"));
        EXPECT_DOUBLE_EQ(view.trimEnd()->value(), view.document().duration());
        EXPECT_TRUE(view.save()->isEnabled());
        ASSERT_TRUE(testing::waitUntil([&] { return !view.document().previewFrame().isNull(); }));

        // Trim bounds keep the ends 0.1 s apart; speed 2 halves the length shown.
        view.trimStart()->drag(100);
        // Dragging to 100 stops at about 5.9 s in this 6 s recording. The end, dragged to 0, then
        // stops 0.1 s after that start.
        EXPECT_NEAR(view.document().settings().start, view.document().duration() - 0.1, 1e-9);
        view.trimEnd()->drag(0);
        EXPECT_NEAR(view.document().settings().end, view.document().settings().start + 0.1, 1e-9);
        // The trim has left only 0.1 s, so it is undone before the speed check: 6 s at speed 2
        // shows as 3.0 s.
        view.document().reset();
        view.speed()->setCurrentIndex(3);
        EXPECT_DOUBLE_EQ(view.document().settings().speed, 2);
        EXPECT_EQ(view.subtitle().left(5), QStringLiteral("3.0 s"));
        view.shapeTiles()[3]->click();
        view.swatchButtons()[2]->click();
        view.zoomEnd()->drag(1.5);
        view.padding()->drag(6);
        ASSERT_TRUE(settled(view.document()));
        // The fourth shape is a square with the recording's longer side, so 320 × 240 becomes 320
        // × 320.
        EXPECT_EQ(view.document().outputSize(), QSize(320, 320));
        // The document can settle before the new frame arrives, so the wait also checks the
        // frame's size.
        ASSERT_TRUE(testing::waitUntil([&] {
            const QImage& f = view.document().previewFrame();
            return !f.isNull() && f.width() == 320 && f.height() == 320;
        }));
        // Scrubbing to the end shows the last moment: the slow zoom has grown the picture.
        const QImage first = view.document().previewFrame();
        view.scrubber()->setValue(view.scrubber()->maximum());
        ASSERT_TRUE(testing::waitUntil([&] { return view.document().previewFrame() != first; }));
        view.scrubber()->setValue(view.scrubber()->maximum() / 2);
        ASSERT_TRUE(testing::waitUntil([&] { return view.document().previewFrame() != first; }));
        testing::writeShot(window, QStringLiteral("capture-motion-editor"));
    }
    // The next window restores every choice from the draft.
    CaptureMotionEditorWindow again(item, *library);
    again.show();
    ASSERT_TRUE(settled(again.view().document()));
    const CaptureMotionSettings& s = again.view().document().settings();
    EXPECT_EQ(s.aspect, 3);
    EXPECT_EQ(s.background, 0xDAD2F0u);
    EXPECT_DOUBLE_EQ(s.speed, 2);
    EXPECT_DOUBLE_EQ(s.zoomEnd, 1.5);
    EXPECT_TRUE(again.view().shapeTiles()[3]->isChecked());
}

TEST_F(CaptureMotionEditorTest, QuickChangesBuildOnePreviewButWriteEveryDraft) {
    CaptureMotionDocument document(recording);
    CaptureMotionSettings early = document.settings();
    early.padding = 12;
    document.setSettings(early); // before loading: stored, starts nothing
    // No draft is written before loading.
    EXPECT_FALSE(QFile::exists(CaptureMotionDraft::fileFor(recording)));
    document.load();
    ASSERT_TRUE(settled(document));
    // Without a draft, loading only puts the end at the recording's end.
    EXPECT_EQ(document.settings().padding, 12);
    EXPECT_NEAR(document.settings().end, 6, 0.05);
    EXPECT_FALSE(QFile::exists(CaptureMotionDraft::fileFor(recording)));
    EXPECT_EQ(document.previewBuilds(), 1);
    const int before = document.previewBuilds();
    // Changes faster than the preview's delay: no event loop turn between them, so a busy machine's
    // stall can't let the delay run out in the middle. Each draft is written at once regardless.
    for (int i = 1; i <= 50; ++i) {
        // The 50 steps run from 0.5 to 25, inside the padding limit of 30, so each one is valid
        // and must be stored.
        CaptureMotionSettings s = document.settings();
        s.padding = i * 0.5;
        document.setSettings(s);
        auto draft = CaptureMotionDraft::load(recording);
        // The result has two layers: the outer one says whether the draft could be read, the inner
        // one whether there is a draft that applies.
        ASSERT_TRUE(draft.has_value() && draft->has_value());
        EXPECT_DOUBLE_EQ((*draft)->settings.padding, i * 0.5);
    }
    // The same value again changes nothing.
    document.setSettings(document.settings());
    ASSERT_TRUE(settled(document));
    // The 50 changes and the repeated value add up to one build.
    EXPECT_EQ(document.previewBuilds(), before + 1);

    // Start not before end: the preview refuses with the selection sentence and nothing is written.
    CaptureMotionSettings bad = document.settings();
    bad.end = bad.start;
    document.setSettings(bad);
    ASSERT_TRUE(settled(document));
    EXPECT_EQ(document.issue(), ScreenshotError::make(ScreenshotError::Kind::selection).message);
    // 25 is the last valid step, 50 × 0.5, so the refused settings have not replaced it.
    EXPECT_DOUBLE_EQ((*CaptureMotionDraft::load(recording))->settings.padding, 25);
}

TEST_F(CaptureMotionEditorTest, ExportingKeepsTheWindowOpenAndAddsEditedCopies) {
    CaptureMotionEditors editors;
    CaptureMotionEditorWindow* window = editors.open(item, *library);
    EXPECT_EQ(editors.open(item, *library), window) << "a second open brings the same window forward";
    CaptureMotionEditorView& view = window->view();
    ASSERT_TRUE(settled(view.document()));
    view.save()->click();
    // This is checked before the event loop runs again, so the click itself must set the exporting
    // state. The locks below depend on it.
    ASSERT_TRUE(view.document().exporting());
    EXPECT_TRUE(view.exportRow()->isVisible());
    EXPECT_FALSE(view.done()->isEnabled());
    EXPECT_FALSE(view.settingsColumn()->isEnabled());
    // Quitting is refused too, until the export is over.
    EXPECT_FALSE(editors.allowQuit());
    testing::writeShot(*window, QStringLiteral("capture-motion-editor-exporting"));
    EXPECT_FALSE(window->close()) << "the close guard holds while exporting";
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(settled(view.document()));
    EXPECT_EQ(view.document().notice(), QStringLiteral("Edited copy saved to your library."));
    EXPECT_DOUBLE_EQ(view.document().progress(), 1);
    ASSERT_NE(view.noticeStrip(), nullptr);
    EXPECT_TRUE(editors.allowQuit());
    // The library's list may be updated after the export has ended, so the new copy is waited for.
    ASSERT_TRUE(testing::waitUntil([&] {
        for (const CaptureItem& i : library->items())
            if (QFileInfo(i.path).fileName() == QStringLiteral("Demo — Edited.mp4"))
                return true;
        return false;
    }));

    // A second export gets the next free name; a cancelled one leaves no file and no message.
    view.save()->click();
    ASSERT_TRUE(settled(view.document()));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("Demo — Edited 2.mp4"))));
    CaptureMotionSettings longer = view.document().settings();
    // Half speed stretches 6 s to 12 s, which gives the cancel below more time to arrive during
    // the export.
    longer.speed = 0.5;
    view.document().setSettings(longer);
    EXPECT_FALSE(view.save()->isEnabled()) << "no saving while the preview is rebuilt";
    // The save button is disabled now, so the export is asked for directly. It counts as exporting
    // at once, even while it waits.
    view.document().exportTo(*library); // waits for the pending preview first
    EXPECT_TRUE(view.document().exporting());
    // Progress above 0.05 shows that the export is really running. The second condition ends the
    // wait if it stops early.
    ASSERT_TRUE(testing::waitUntil([&] { return view.document().progress() > 0.05 || !view.document().exporting(); }));
    view.cancelButton()->click();
    ASSERT_TRUE(settled(view.document()));
    EXPECT_FALSE(view.document().issue().has_value());
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("Demo — Edited 3.mp4"))));
    // These names start with a dot, so without the Hidden flag the list would be empty even if
    // partial files were left.
    const QStringList hidden = QDir(folder).entryList({QStringLiteral(".talvorn-partial-*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(hidden.isEmpty());
    // With the export over, Escape closes the window again.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CaptureMotionEditorTest, AnUnreadableRecordingStaysClosedWithItsMessage) {
    const QString broken = QDir(folder).filePath(QStringLiteral("Broken.mov"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name says movie but the content is plain filler, so the failure comes from opening the
    // recording and not from a missing file.
    file.write(QByteArray(4096, 'x'));
    file.close();
    CaptureMotionDocument document(broken);
    document.load();
    ASSERT_TRUE(testing::waitUntil([&] { return document.issue().has_value(); }));
    EXPECT_FALSE(document.ready());
    // Only the start is compared, because the reason after the colon isn't fixed here.
    EXPECT_TRUE(document.issue()->startsWith(QStringLiteral("Couldn't open this recording: ")));
}

} // namespace
} // namespace talvorn

#include "TALVORN/capture/coordinator/CaptureCardView.h"

namespace talvorn {
namespace {

TEST(CaptureCardMotionTest, RecordingsAndPicturesBothOfferEdit) {
    // The edit action holds a reference to this counter. It is declared before both cards and so
    // outlives them.
    int edits = 0;
    const CaptureCardView::Actions actions{[](std::function<void(std::expected<void, QString>)> done) { done({}); }, [] {}, [] {}, {}, [&edits] { ++edits; }};
    CaptureItem recording;
    recording.path = QStringLiteral("/tmp/Demo.mov");
    recording.kind = CaptureItem::Kind::video;
    CaptureCardView card(recording, actions);
    // The button is found by its object name, so renaming it in the card breaks this lookup.
    auto* edit = card.findChild<QAbstractButton*>(QStringLiteral("captureCardEdit"));
    ASSERT_NE(edit, nullptr);
    edit->click();
    EXPECT_EQ(edits, 1);
    CaptureItem picture = recording;
    picture.path = QStringLiteral("/tmp/Shot.png");
    picture.kind = CaptureItem::Kind::image;
    CaptureCardView pictureCard(picture, actions);
    auto* pictureEdit = pictureCard.findChild<QAbstractButton*>(QStringLiteral("captureCardEdit"));
    ASSERT_NE(pictureEdit, nullptr) << "a picture opens in the screenshot editor";
    pictureEdit->click();
    EXPECT_EQ(edits, 2);
}

} // namespace
} // namespace talvorn
