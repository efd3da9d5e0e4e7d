/*
 * Drives the whole capture editor as a person would, from opening a file to saving, exporting,
 * copying and closing, with a fake clipboard and fake settings. Most tests go through the Editor
 * struct, which opens a view and waits for the first render, after which tools, drags and buttons
 * can be used. Rendering, saving and reading text may end later than the call that starts them, so
 * tests wait for a status or for idle() before they look at files or pixels. Helpers build unusual
 * picture files to prove that the opened bytes survive in the project kept with a save. The last
 * tests cover the windows, one for each file being edited.
 */
#include "TALVORN/capture/editor/CaptureDocument.h"
#include "TALVORN/capture/editor/CaptureEditorCanvas.h"
#include "TALVORN/capture/editor/CaptureEditorInspector.h"
#include "TALVORN/capture/editor/CaptureEditorView.h"
#include "TALVORN/capture/editor/CaptureEditorWindow.h"
#include "TALVORN/capture/editor/CaptureEditors.h"
#include "TALVORN/capture/editor/CaptureLookControls.h"
#include "TALVORN/capture/editor/CaptureProject.h"
#include "TALVORN/capture/editor/EditorToolButton.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/ocr/OCREngine.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/capture/editor/CaptureEditorTestPicture.h"
#include "tests/capture/motion/MotionTestMedia.h"
#include "tests/capture/ocr/OCRTestPictures.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace talvorn {
namespace {

using testing::waitUntil;
using testing::writeShot;

// The setting for one test: a folder with its library, a clipboard, the view, and a record of what
// the view asked of the outside. The callbacks given to the view point back into this struct, so
// it must stay where it is while the view lives.
struct Editor {
    // Has to stand before the library: members are built in the order they are declared, and the
    // library is built from this path.
    QString folder = testing::temporaryFolder();
    CaptureLibrary library{folder};
    platform::FakePasteboard pasteboard;
    // The last question the view put, or nothing if it has not asked. The callback that came with
    // it is kept in `answer`, so a test can look at the waiting state first and reply later.
    std::optional<CaptureEditorView::Question> asked;
    std::function<void(CaptureEditorView::Answer)> answer;
    bool closed = false;
    // Declared after the library and the clipboard it uses, so it is destroyed before them.
    std::unique_ptr<CaptureEditorView> view;

    // Puts a 480 × 300 PNG into the folder and gives back the item for it. The file is closed
    // before its size is read, as bytes still in the buffer would be missing from it, and the
    // library is reloaded so that it knows the file before an editor opens it.
    CaptureItem capture(const QString& name = QStringLiteral("Meeting.png")) {
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testing::editorPicture(480, 300).png);
        file.close();
        library.reload();
        return CaptureItem{path, CaptureItem::Kind::image, QDateTime::currentDateTime(), QFileInfo(path).size(), {}};
    }

    // What the fake file chooser returns; nothing stands for a chooser that was cancelled. It is
    // read when the view asks, so it can be set after open().
    std::optional<QString> copyTo;
    // Copied into the view by open(), so it has to be set before that call. Left empty, the view
    // has no way to read text.
    std::function<OCRController*()> textReader;
    QList<CaptureItem> motionOpened;
    QString suggested;

    // Not owned, and null unless a test sets it before open(). Two Editors given the same settings
    // share what is saved in them.
    platform::Defaults* defaults = nullptr;

    // Opens a view on a stored item or on a picture that has no file yet, and returns once the
    // first render is done. A second call replaces the view and destroys the one before, so
    // references taken from the earlier call must not be used again.
    CaptureEditorView& open(std::optional<CaptureItem> item, std::optional<ScreenshotImage> picture = std::nullopt) {
        CaptureEditorView::Dependencies dependencies{library, &pasteboard};
        dependencies.defaults = defaults;
        // Notes the name the view suggests and answers with `copyTo`, so no dialog opens.
        dependencies.chooseCopy = [this](CaptureEditorView::CopyFormat, const QString& name, const QString&) {
            suggested = name;
            return copyTo;
        };
        dependencies.picture = std::move(picture);
        dependencies.textReader = textReader;
        dependencies.openMotionEditor = [this](const CaptureItem& clip) { motionOpened.append(clip); };
        // Records the question and returns without answering, as a dialog that is still open
        // would.
        dependencies.ask = [this](CaptureEditorView::Question question, std::function<void(CaptureEditorView::Answer)> a) {
            asked = question;
            answer = std::move(a);
        };
        view = std::make_unique<CaptureEditorView>(std::move(item), std::move(dependencies), [this] { closed = true; });
        view->resize(1180, 800);
        view->show();
        // The canvas layout and the rendered picture are used by the tests right after this, so
        // the wait covers both the first result and the end of the render. On a timeout the
        // document's own reason is printed.
        EXPECT_TRUE(waitUntil([&] { return view->document().rendered() && !view->document().isRendering(); }))
            << "waited for the capture to open: " << view->document().issue().value_or(QString()).toStdString();
        return *view;
    }

    // Waits until neither a render nor an export is running. It returns false on a timeout, so
    // callers assert it before they read a result.
    bool idle() { return waitUntil([&] { return !view->document().isRendering() && !view->exporting(); }); }

    // A drag on the canvas from one picture pixel to another, as the mouse makes it.
    void drag(QPointF from, QPointF to) {
        // The layout is dereferenced without a check, so the view must have been opened first.
        // Both ends are turned into view points before the press, so nothing the drag changes can
        // move them.
        CaptureEditorCanvas& canvas = view->canvas();
        const auto& layout = *canvas.layout();
        const QPoint a = layout.toView(from).toPoint();
        const QPoint b = layout.toView(to).toPoint();
        QTest::mousePress(&canvas, Qt::LeftButton, {}, a);
        // Four moves, each a quarter further, the last one on the end point: for a drag 160 wide
        // they land at 40, 80, 120 and 160. Multiplying before dividing keeps rounding from adding
        // up over the steps.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(&canvas, a + (b - a) * step / 4);
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, b);
    }
};

// A picture without a file counts as unsaved from the start, with no edit made. Done then has two
// halves: it asks and leaves the editor open, and the close follows when the answer arrives.
TEST(CaptureEditorViewTest, ANewScreenshotIsUnsavedAndDoneAsksBeforeClosing) {
    Editor editor;
    CaptureEditorView& view = editor.open(std::nullopt, testing::editorPicture(480, 300, QStringLiteral("Screenshot 1")));
    writeShot(view, QStringLiteral("capture-editor-empty"));
    EXPECT_EQ(view.statusLine(), QStringLiteral("480 × 300 px · Unsaved changes"));
    EXPECT_FALSE(view.button(QStringLiteral("Pin"))->isVisibleTo(&view)) << "no pin before the first save";
    view.done();
    EXPECT_EQ(editor.asked, CaptureEditorView::Question::saveChanges);
    EXPECT_FALSE(editor.closed);
    editor.answer(CaptureEditorView::Answer::decline);
    EXPECT_TRUE(editor.closed);
}

// A capture that cannot be decoded: the picture area says so with the document's reason, the status
// line too, and Done closes at once since nothing of it can be unsaved.
TEST(CaptureEditorViewTest, ACaptureThatCannotBeOpenedShowsImageUnavailableWithItsReason) {
    // The view is built by hand here, because Editor::open() waits for a rendered picture and this
    // file gives none.
    Editor editor;
    const QString path = QDir(editor.folder).filePath(QStringLiteral("Broken.png"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Begins with a real PNG signature, so a look at the first bytes is not enough to refuse
        // it; the failure has to come from decoding.
        file.write("\x89PNG\r\n\x1a\n not really a picture");
    }
    editor.library.reload();
    CaptureEditorView::Dependencies dependencies{editor.library, &editor.pasteboard};
    CaptureEditorView view(CaptureItem{path, CaptureItem::Kind::image, QDateTime::currentDateTime(), 30, {}},
                           std::move(dependencies), [&editor] { editor.closed = true; });
    view.resize(1180, 800);
    view.show();
    // The open may already have failed by this line, so either state is accepted: still busy, or
    // an issue recorded.
    EXPECT_TRUE(view.openingView()->isVisible() || view.document().issue()) << "a busy bar while it opens";
    ASSERT_TRUE(waitUntil([&] { return view.unavailableView()->isVisible(); })) << "waited for the failed open";
    EXPECT_FALSE(view.openingView()->isVisible());
    const QString issue = view.document().issue().value_or(QString());
    EXPECT_TRUE(issue.startsWith(CaptureDocument::openFailurePrefix)) << issue.toStdString();
    // Collects the labels of the picture area, so the test depends on what is written there and
    // not on how the labels are laid out.
    QStringList texts;
    for (const QLabel* label : view.unavailableView()->findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Image unavailable")));
    EXPECT_TRUE(texts.contains(issue));
    EXPECT_EQ(view.statusLine(), issue);
    writeShot(view, QStringLiteral("capture-editor-unavailable"));
    view.done();
    EXPECT_TRUE(editor.closed);
    EXPECT_FALSE(editor.asked.has_value());
}

// The saved look lives in the settings, so a look saved in one editor window is there in the next one.
TEST(CaptureEditorViewTest, ALookSavedInOneEditorIsOfferedByTheNext) {
    // Declared before both editors and shared by them, so it outlives each.
    platform::FakeDefaults defaults;
    // Finds a button by its text, or null. It is asked again for each use, so no pointer is held
    // while sections open and the look changes.
    const auto buttonIn = [](QWidget& widget, const QString& text) -> QAbstractButton* {
        for (QAbstractButton* button : widget.findChildren<QAbstractButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    };
    ScreenshotFrame look;
    look.padding = 40;
    look.cornerRadius = 12;
    {
        // The first editor ends with this block, before the second is made, so the look can reach
        // the second one through the settings alone.
        Editor first;
        first.defaults = &defaults;
        CaptureEditorView& view = first.open(first.capture());
        auto* controls = view.inspector().findChild<CaptureLookControls*>();
        ASSERT_NE(controls, nullptr) << "the look controls sit under Background & shape";
        // The last section is opened before its buttons are looked for. That it is open is itself
        // remembered, which the second editor checks.
        controls->toggle(CaptureLookControls::sectionTitles().last());
        ASSERT_NE(buttonIn(*controls, QStringLiteral("Use My Style")), nullptr);
        EXPECT_FALSE(buttonIn(*controls, QStringLiteral("Use My Style"))->isEnabled()) << "nothing saved yet";
        // Gives the document a look with values the test can recognise later, padding 40 and
        // radius 12, then lets the render finish before saving it as the style.
        view.document().setFrame(look);
        ASSERT_TRUE(first.idle());
        buttonIn(*controls, QStringLiteral("Save as My Style"))->click();
        EXPECT_TRUE(defaults.value(CaptureLookControls::savedStyleKey).has_value());
    }
    Editor next;
    next.defaults = &defaults;
    // A capture with another name, which shows that the saved look is not tied to the file it was
    // made on.
    CaptureEditorView& view = next.open(next.capture(QStringLiteral("Other.png")));
    auto* controls = view.inspector().findChild<CaptureLookControls*>();
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->isOpen(CaptureLookControls::sectionTitles().last())) << "open sections are shared too";
    QAbstractButton* use = buttonIn(*controls, QStringLiteral("Use My Style"));
    ASSERT_TRUE(use && use->isEnabled());
    writeShot(view.inspector(), QStringLiteral("capture-editor-looks"));
    // Applying the saved look goes through the document as an edit: the frame changes, the
    // document becomes unsaved and an undo step is there.
    use->click();
    EXPECT_EQ(view.document().frame().padding, 40);
    EXPECT_EQ(view.document().frame().cornerRadius, 12);
    EXPECT_TRUE(view.document().hasUnsavedChanges()) << "the saved look is one more undo step";
    EXPECT_GT(view.document().undoCount(), 0);
}

// The view's zoom is the goal and the canvas's zoom is what is drawn at the moment. The labels
// follow the goal at once, while the canvas may still be on its way, so the two are checked apart.
TEST(CaptureEditorViewTest, ZoomStepsByHalvesUpToSixTimesAndDownToFit) {
    Editor editor;
    CaptureEditorView& view = editor.open(editor.capture());
    // A scroll area puts its content inside a viewport, so the area is the canvas's grandparent.
    // Should that nesting change, the cast gives null and this answers false.
    const auto scrolls = [&view] {
        auto* area = qobject_cast<QScrollArea*>(view.canvas().parentWidget()->parentWidget());
        return area && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    };
    EXPECT_FALSE(scrolls()) << "nothing scrolls at Fit, from the start";
    QStringList labels;
    // From 1, each step multiplies by 1.5: 1.5, 2.25, 3.375, 5.0625. The next would be 7.59 and is
    // held at 6, and so is the one after it. 3.375 shows as 338 % because the label is rounded.
    for (int i = 0; i < 6; ++i) {
        view.setZoom(view.zoom() * CaptureEditorView::zoomStep);
        labels.append(view.zoomLabel());
    }
    EXPECT_EQ(labels, (QStringList{"150 %", "225 %", "338 %", "506 %", "600 %", "600 %"}));
    EXPECT_TRUE(scrolls());
    // One step down from 1 would be 0.67; it is held at 1, which the label calls Fit.
    view.setZoom(1);
    view.setZoom(view.zoom() / CaptureEditorView::zoomStep);
    EXPECT_EQ(view.zoomLabel(), QStringLiteral("Fit"));
    // The canvas has to arrive at 1 first, or the check for easing below would start from an older
    // zoom.
    ASSERT_TRUE(waitUntil([&] { return view.canvas().zoom() == 1; }));

    // The picture eases to a new zoom and a new tool's controls fade in; with reduce motion both are
    // there at once.
    view.setZoom(CaptureEditorView::zoomStep);
    EXPECT_LT(view.canvas().zoom(), CaptureEditorView::zoomStep) << "eased, not jumped";
    EXPECT_TRUE(waitUntil([&] { return view.canvas().zoom() == CaptureEditorView::zoomStep; }, 2000));
    view.toolPicker().button(CaptureEditorTool::arrow)->click();
    // The fade is a graphics effect on the controls. It is there while the fade runs and taken off
    // at the end, so its presence tells whether an animation is going on.
    EXPECT_NE(view.inspector().toolControls()->graphicsEffect(), nullptr) << "the arrow's controls fade in";
    EXPECT_TRUE(waitUntil([&] { return view.inspector().toolControls()->graphicsEffect() == nullptr; }, 2000));
    // Changes one value of the view's appearance and keeps the others. The zoom and the controls
    // are read with no wait after this, so both must be final when the call returns.
    platform::AppearanceState still = KitEnvironment::appearance(&view);
    still.reduceMotion = true;
    KitEnvironment::setAppearance(&view, still);
    view.setZoom(1);
    EXPECT_EQ(view.canvas().zoom(), 1);
    view.toolPicker().button(CaptureEditorTool::box)->click();
    EXPECT_EQ(view.inspector().toolControls()->graphicsEffect(), nullptr);
}

// Follows one capture through its life: closing unchanged, two edits, an undo, a save and a
// reopening. What has to hold at the end is that the file shows the edit while the project still
// has the old bytes and the step.
TEST(CaptureEditorViewTest, DrawingUndoAndSavingKeepTheStepsBesideTheCapture) {
    Editor editor;
    const CaptureItem item = editor.capture();
    // Read before the editor opens the file, as the measure for what the project must keep.
    const QByteArray before = [&] {
        QFile file(item.path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    CaptureEditorView& view = editor.open(item);
    EXPECT_EQ(view.statusLine(), QStringLiteral("480 × 300 px · Saved"));
    // In this test closing sets a flag and nothing more, so the view stays alive and the edits
    // below go on with it.
    view.done();
    EXPECT_TRUE(editor.closed) << "an unchanged capture closes at once";

    view.toolPicker().button(CaptureEditorTool::box)->click();
    EXPECT_EQ(view.tool(), CaptureEditorTool::box);
    EXPECT_EQ(view.inspector().headingTitle(), QStringLiteral("Box"));
    editor.drag({40, 40}, {200, 150});
    // The layer is in the document as soon as the mouse is released. The render that shows it may
    // still be running, which is why idle() comes after this check.
    ASSERT_EQ(view.document().layers().size(), 1);
    EXPECT_EQ(view.document().layers().first().title, QStringLiteral("Box"));
    ASSERT_TRUE(editor.idle());
    const QRectF boxPlate = QRectF(view.toolPicker().button(CaptureEditorTool::box)->geometry()).adjusted(0, 0, 0, -2);
    EXPECT_TRUE(waitUntil([&] { return view.toolPicker().highlight() == boxPlate; }, 3000))
        << "the picker's plate settles on Box";
    writeShot(view, QStringLiteral("capture-editor-tools"));
    // Takes the way of a typed letter instead of the picker's button; both must end in the same
    // current tool.
    EXPECT_TRUE(view.canvas().pickToolForKey(QLatin1Char('x')));
    EXPECT_EQ(view.tool(), CaptureEditorTool::blackOut);
    editor.drag({250, 60}, {400, 120});
    ASSERT_TRUE(editor.idle());
    ASSERT_EQ(view.inspector().rows().size(), 2);
    writeShot(view, QStringLiteral("capture-editor-inspector"));
    // Undo takes back the later edit, the cover, so the box alone goes into the save.
    view.button(QStringLiteral("Undo"))->click();
    EXPECT_EQ(view.document().layers().size(), 1);
    ASSERT_TRUE(editor.idle());

    view.button(QStringLiteral("Save"))->click();
    // The exact word matters: a save to a new file gives a longer status, so this also shows that
    // the capture itself was written.
    ASSERT_TRUE(waitUntil([&] { return view.status() == QStringLiteral("Saved"); })) << "waited for the save";
    QFile saved(item.path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray written = saved.readAll();
    EXPECT_NE(written, before);
    // Both sides are brought to one pixel format first, since two images of different formats can
    // compare as unequal with the same picture in them.
    EXPECT_EQ(QImage::fromData(written, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied),
              view.document().renderedBitmap().convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << "the file is the picture the editor shows";
    auto project = CaptureProject::load(item.path, written);
    // Two checks in one: the load must not have failed, and it must have found a project.
    ASSERT_TRUE(project && project->has_value());
    EXPECT_EQ((*project)->state.layers.size(), 1);
    EXPECT_EQ((*project)->originalPNG, before);
    writeShot(view, QStringLiteral("capture-editor-saving"));

    // Reopened, the capture comes back with its untouched picture and the step to change again.
    CaptureEditorView& reopened = editor.open(item);
    // `view` is gone by now, replaced by open(). The saved file has the box drawn into its pixels,
    // so the untouched picture can come back from the project alone.
    EXPECT_EQ(reopened.document().layers().size(), 1);
    EXPECT_EQ(reopened.document().original()->png, before);
    EXPECT_FALSE(reopened.document().hasUnsavedChanges());
}

// A PNG chunk with its CRC-32 (the PNG one: reflected 0xEDB88320 over the type and the data).
QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    // Builds length, type, data and checksum in the order the format asks for. The checksum starts
    // with all bits set and is inverted at the end.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : type + data) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be widened
        // with ones and disturb the upper 24 bits of the checksum.
        crc ^= quint8(byte);
        // Subtracting the low bit from 0 gives a mask of all ones when the bit is 1 and 0 when it
        // is 0, so the polynomial is applied exactly when a 1 is shifted out, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    QByteArray chunk;
    // Highest byte first, as PNG stores its numbers: 45455 becomes 00 00 B1 8F.
    const auto be32 = [&chunk](quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char((value >> shift) & 0xFF));
    };
    // The length counts the data alone, while the checksum covers type and data. A chunk with 4
    // bytes of data is therefore 16 bytes long in all: 4 + 4 + 4 + 4.
    be32(quint32(data.size()));
    chunk += type + data;
    be32(crc);
    return chunk;
}

// An 8-bit RGB picture whose colours are not sRGB's: told by gAMA and cHRM chunks (a camera's or a
// scanner's file), or by an embedded ICC profile (Display P3).
QByteArray unusualColourPNG(bool icc) {
    QImage picture(240, 160, QImage::Format_RGB888);
    // The remainders keep the parts within 0 to 255, outside of which QColor is invalid: y = 86
    // gives 258 and so 2. x needs none, as it ends at 239.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(x, (y * 3) % 256, (x + y) % 256));
    // Sets the colour space the numbers are to be read in and leaves the pixel values as they are.
    // The PNG writer then embeds the profile, so this case needs no chunks added by hand.
    if (icc)
        picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "PNG"));
    if (icc)
        return png;
    // Both chunks have to stand before the image data, so they are put in right behind the header
    // instead of at the end of the file.
    QByteArray gamma, chromaticities;
    const auto be32 = [](QByteArray& into, quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            into.append(char((value >> shift) & 0xFF));
    };
    // PNG stores a gamma multiplied by 100000, so this is 0.45455, or 1 / 2.2.
    be32(gamma, 45455);
    // Pairs of x and y, also multiplied by 100000, in the order the chunk requires: white point,
    // red, green, blue. The first, 31270, stands for 0.3127.
    for (const quint32 value : {31270u, 32900u, 64000u, 33000u, 21000u, 71000u, 15000u, 6000u})
        be32(chromaticities, value);
    // After the signature (8) and IHDR (8 + 13 + 4).
    png.insert(33, pngChunk("gAMA", gamma) + pngChunk("cHRM", chromaticities));
    return png;
}

// A quality of -1 leaves the choice to the format's writer. When the writer is not there or fails,
// the expectation names the format and the bytes come back empty, which the table test refuses
// before it goes on.
QByteArray encodedPicture(const QImage& picture, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, format, quality)) << format;
    return bytes;
}

// A 16-bit RGB gradient whose low bytes differ from pixel to pixel, so an 8-bit copy cannot stand for it.
QByteArray deepPNG() {
    // The largest values still fit 16 bits: 199 × 327 + 119 = 65192 for red and 119 × 541 + 199 ×
    // 3 = 64976 for green. One pixel to the right adds 327 = 256 + 71 to red, so the low byte
    // changes too.
    QImage picture(200, 120, QImage::Format_RGBX64);
    for (int y = 0; y < picture.height(); ++y) {
        // The cast relies on the format chosen above, which keeps a pixel in 64 bits with 16 for
        // each part. The fourth part is set to full, as this format expects.
        auto* line = reinterpret_cast<QRgba64*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = QRgba64::fromRgba64(quint16(x * 327 + y), quint16(y * 541 + x * 3), quint16((x * y) % 65536), 65535);
    }
    return encodedPicture(picture, "PNG");
}

// Tiles 20 × 25 pixels in size run through the four colours: pixel (45, 60) is in column 2 and row
// 2, and (2 + 2) % 4 gives colour 0.
QByteArray palettePNG() {
    QImage picture(180, 100, QImage::Format_Indexed8);
    picture.setColorTable({qRgb(250, 250, 250), qRgb(200, 40, 40), qRgb(30, 120, 200), qRgb(20, 20, 20)});
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, uint((x / 20 + y / 25) % 4));
    QByteArray png = encodedPicture(picture, "PNG");
    // Byte 25 is the colour type: 8 bytes of signature, 8 of chunk length and type, 4 each for
    // width and height, and 1 for the bit depth come before it. 3 means indexed colours.
    EXPECT_EQ(quint8(png[25]), 3) << "the writer kept the palette";
    return png;
}

// A JPEG stored on its side, 160 × 100, with an Exif orientation saying it shows turned a quarter
// clockwise (100 × 160), as a phone writes it.
QByteArray sidewaysJPEG() {
    QImage picture(160, 100, QImage::Format_RGB32);
    picture.fill(QColor(60, 140, 90));
    // The unnamed painter ends with this statement, so the picture is complete before it is
    // encoded. The strip at one side makes the picture look different once it is turned.
    QPainter(&picture).fillRect(0, 0, 40, 100, QColor(220, 200, 40));
    QByteArray jpeg = encodedPicture(picture, "JPEG", 90);
    // The length is given because the text holds two zero bytes, at the first of which a plain C
    // string would end.
    const QByteArray exif = QByteArray("Exif\0\0", 6) +
                            QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100060000" "00000000");
    QByteArray segment = QByteArray::fromHex("ffe1");
    // The segment's length counts its own two bytes but not the marker before it: 32 bytes of Exif
    // give 34, written as 00 22.
    segment.append(char((exif.size() + 2) >> 8));
    segment.append(char((exif.size() + 2) & 0xFF));
    // A JPEG opens with a two-byte start marker that must stay first, so the segment goes in right
    // after it.
    jpeg.insert(2, segment + exif);
    return jpeg;
}

// A file that can't be opened gives an empty array. Compared with a picture's bytes, which are not
// empty, that fails the check instead of passing unnoticed.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The picture as it came stays whole, whatever it is: its project keeps its very bytes after opening,
// an edit, a save, reopening and an exported copy, and one the editor can't write back without losing
// some of it (16 bits, another colour space, not a PNG) is saved as a new file, never over it.
TEST(CaptureEditorViewTest, ThePictureAsItCameIsKeptWholeThroughOpenEditSaveReopenAndExport) {
    // `writesBack` tells whether a save goes over the opened file, and `shown` is the size as the
    // editor displays it, which for the turned JPEG is 100 × 160 although 160 × 100 is stored.
    struct Row {
        const char* what;
        QString file;
        QByteArray bytes;
        bool writesBack;
        QSize shown;
    };
    QImage flat(220, 140, QImage::Format_RGB32);
    flat.fill(QColor(230, 230, 240));
    const Row rows[] = {
        {"an 8-bit sRGB PNG", QStringLiteral("Shot.png"), encodedPicture(flat, "PNG"), true, {220, 140}},
        {"a palette PNG", QStringLiteral("Chart.png"), palettePNG(), true, {180, 100}},
        {"a 16-bit PNG", QStringLiteral("Scan.png"), deepPNG(), false, {200, 120}},
        {"an ICC profile", QStringLiteral("Photo.png"), unusualColourPNG(true), false, {240, 160}},
        {"gAMA and cHRM", QStringLiteral("Camera.png"), unusualColourPNG(false), false, {240, 160}},
        {"an Exif-turned JPEG", QStringLiteral("Phone.jpg"), sidewaysJPEG(), false, {100, 160}},
        {"a WebP", QStringLiteral("Web.webp"), encodedPicture(flat, "WEBP", 80), false, {220, 140}},
    };
    // Each row gets an Editor of its own, so files saved for one row can't affect the names or the
    // library of the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_FALSE(row.bytes.isEmpty());
        Editor editor;
        const QString path = QDir(editor.folder).filePath(row.file);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.bytes);
        }
        editor.library.reload();
        const CaptureItem item{path, CaptureItem::Kind::image, QDateTime::currentDateTime(), row.bytes.size(), {}};
        CaptureEditorView& view = editor.open(item);
        ASSERT_TRUE(view.document().image());
        EXPECT_EQ(QSize(int(view.document().image()->width), int(view.document().image()->height)), row.shown);
        ASSERT_TRUE(view.document().original());
        // The pixels an edit starts from at the first opening, kept to be compared with those
        // after reopening. The fixed format makes the comparison one of pixels.
        const QImage firstSurface = decodeScreenshotPNG(*view.document().original())->convertToFormat(QImage::Format_RGBA8888);

        view.toolPicker().button(CaptureEditorTool::box)->click();
        editor.drag({10, 10}, {60, 50});
        ASSERT_TRUE(editor.idle());
        view.button(QStringLiteral("Save"))->click();
        // Waits for the start of the status only, because a save to a new file adds more words
        // after "Saved".
        ASSERT_TRUE(waitUntil([&] { return view.status() && view.status()->startsWith(QStringLiteral("Saved")); }))
            << "waited for the save";
        ASSERT_TRUE(view.document().savedPath());
        const QString saved = *view.document().savedPath();
        // Both sides are yes or no: the opened file still has its bytes exactly when the row is
        // not written back. A file left alone by mistake fails as much as one written over by
        // mistake.
        EXPECT_EQ(fileBytes(path) == row.bytes, !row.writesBack) << "the opened file is written over only when nothing is lost";
        EXPECT_EQ(saved == path, row.writesBack);
        if (!row.writesBack) {
            EXPECT_TRUE(view.status()->contains(QStringLiteral("new file"))) << view.status()->toStdString();
        }
        // The project is looked up by the path that was saved to, which for a new file is not the
        // one that was opened.
        auto project = CaptureProject::load(saved, fileBytes(saved));
        ASSERT_TRUE(project && project->has_value());
        EXPECT_EQ((*project)->originalPNG, row.bytes) << "the kept original is not the picture as it came";

        const QString exported = QDir(testing::temporaryFolder()).filePath(QStringLiteral("Exported.png"));
        editor.copyTo = exported;
        view.saveCopy(CaptureEditorView::CopyFormat::png);
        // A file can exist before its last byte is written, so the wait also asks for the export
        // to have ended.
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(exported) && !view.exporting(); })) << "waited for the export";
        EXPECT_EQ(QImage(exported).size(), row.shown);

        const CaptureItem savedItem{saved, CaptureItem::Kind::image, QDateTime::currentDateTime(), QFileInfo(saved).size(), {}};
        // Replaces the view, so `view` must not be used from here on.
        CaptureEditorView& reopened = editor.open(savedItem);
        ASSERT_EQ(reopened.document().layers().size(), 1);
        ASSERT_TRUE(reopened.document().original());
        EXPECT_EQ(decodeScreenshotPNG(*reopened.document().original())->convertToFormat(QImage::Format_RGBA8888), firstSurface)
            << "a later edit would start from other pixels";
        // With its one layer removed the picture is back to how it came. For the rows that write
        // back, the save must then give the very bytes of the start, which writing the pixels out
        // afresh would not promise.
        reopened.document().removeLayer(reopened.document().layers().first().id);
        ASSERT_TRUE(editor.idle());
        reopened.button(QStringLiteral("Save"))->click();
        // The plain status again, for the rows that first went to a new file too: that file is one
        // the editor made and may write over.
        ASSERT_TRUE(waitUntil([&] { return reopened.status() == QStringLiteral("Saved"); })) << "waited for the save";
        EXPECT_EQ(reopened.document().savedPath(), saved) << "our own saved file is written over";
        EXPECT_EQ(fileBytes(path), row.bytes) << "every edit taken away, the file is not the one that came";
        auto again = CaptureProject::load(saved, fileBytes(saved));
        ASSERT_TRUE(again && again->has_value());
        EXPECT_EQ((*again)->originalPNG, row.bytes);
    }
}

// Calls the canvas's drag methods directly, which lets the test stop in the middle of a drag and
// take a picture of the preview.
TEST(CaptureEditorViewTest, CropAndTextToolsShowTheirPreviewAndEntry) {
    Editor editor;
    CaptureEditorView& view = editor.open(editor.capture());
    view.pickTool(CaptureEditorTool::crop);
    CaptureEditorCanvas& canvas = view.canvas();
    const auto& layout = *canvas.layout();
    // The drag in progress shows the crop; the layer comes with dragEnded(), counted right after
    // it.
    canvas.dragChanged(layout.toView({30, 30}), layout.toView({300, 200}), false);
    writeShot(view, QStringLiteral("capture-editor-crop"));
    canvas.dragEnded(layout.toView({30, 30}), layout.toView({300, 200}), false);
    EXPECT_EQ(view.document().layers().size(), 1);
    ASSERT_TRUE(editor.idle());

    view.pickTool(CaptureEditorTool::text);
    // The crop has given the picture another size, so the layout is taken afresh before points are
    // converted with it.
    const auto& textLayout = *canvas.layout();
    // Start and end are the same point, which makes this a click and not a drag.
    canvas.dragEnded(textLayout.toView({20, 20}), textLayout.toView({20, 20}), false);
    ASSERT_TRUE(canvas.textPoint());
    EXPECT_EQ(view.document().layers().size(), 1) << "a click opens the entry and adds nothing";
    canvas.textEntry()->setPlainText(QStringLiteral("Look here"));
    writeShot(view, QStringLiteral("capture-editor-text"));
    // The canvas refuses the letter while its entry is open. ToolKeys lets a refused letter
    // through, and so it can be typed.
    EXPECT_FALSE(canvas.pickToolForKey(QLatin1Char('a'))) << "letters type while the entry is open";
    canvas.textEntry()->setFocus();
    // Return closes the entry and turns its text into a layer of the label kind, the second one
    // after the crop.
    QTest::keyClick(canvas.textEntry(), Qt::Key_Return);
    EXPECT_FALSE(canvas.textPoint());
    EXPECT_NE(view.window()->focusWidget(), canvas.textEntry()) << "the closed entry gives the tool letters back";
    ASSERT_EQ(view.document().layers().size(), 2);
    EXPECT_EQ(view.document().layers().last().operation.kind, ScreenshotEdit::Kind::label);
    EXPECT_EQ(view.document().layers().last().operation.text, QStringLiteral("Look here"));
}

// Compares the clipboard with the picture on screen, both in one pixel format. The single entry
// matters as much as the pixels: a path or a text beside it could be pasted in place of the image.
TEST(CaptureEditorViewTest, CopyPutsOnlyThePNGOnTheClipboard) {
    Editor editor;
    CaptureEditorView& view = editor.open(editor.capture());
    view.copyPicture();
    ASSERT_TRUE(waitUntil([&] { return view.status().has_value(); }));
    EXPECT_EQ(view.status(), QStringLiteral("Copied"));
    ASSERT_TRUE(editor.pasteboard.contents());
    ASSERT_EQ(editor.pasteboard.contents()->entries.size(), 1);
    EXPECT_EQ(editor.pasteboard.contents()->entries.first().first, QStringLiteral("image/png"));
    EXPECT_EQ(QImage::fromData(editor.pasteboard.contents()->entries.first().second, "PNG")
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied),
              view.document().renderedBitmap().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // The clipboard refuses from here on. The status is read with no wait after the second copy,
    // so the refusal has to be reported before the call returns.
    editor.pasteboard.refuseWrites(true);
    view.copyPicture();
    EXPECT_EQ(view.status(), QStringLiteral("Couldn't copy. Try again."));
}

TEST(CaptureEditorViewTest, CopyTextReadsTheFinishedPictureIntoTheClipboardAsPlainText) {
    Editor editor;
    OCRController::Dependencies dependencies;
    OCREngine::Settings settings;
    // Reading is under test, not the time limit: a busy machine must not fail it.
    settings.fastLimit = settings.accurateLimit = std::chrono::minutes(4);
    // A fixed language keeps the result independent of the languages set on the machine.
    settings.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
    dependencies.engine = std::make_shared<OCREngine>(settings);
    OCRController reader(std::move(dependencies));
    reader.setEnabled(true);
    // Set before open(), which copies it into the view.
    editor.textReader = [&reader] { return &reader; };

    const QString path = QDir(editor.folder).filePath(QStringLiteral("Notice.png"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ocrtest::png(ocrtest::printed({QStringLiteral("Parcel waiting at desk seven")}, 32, 900)));
    }
    editor.library.reload();
    CaptureEditorView& view =
        editor.open(CaptureItem{path, CaptureItem::Kind::image, QDateTime::currentDateTime(), QFileInfo(path).size(), {}});
    auto* copyText = view.findChild<QAbstractButton*>(QStringLiteral("captureEditorCopyText"));
    ASSERT_TRUE(copyText);
    ASSERT_TRUE(copyText->isVisibleTo(&view));
    copyText->click();
    // The start is waited for first. Going straight to the wait for the end could pass before the
    // reading had begun.
    ASSERT_TRUE(waitUntil([&] { return view.readingText(); })) << "waited for the reading to start";
    EXPECT_FALSE(copyText->isEnabled()) << "a second press waits for the reading";
    EXPECT_TRUE(view.status().has_value() && view.status()->startsWith(QStringLiteral("Reading text")));
    // 240,000 ms are 4 minutes, the same as the engine's limit set above.
    ASSERT_TRUE(waitUntil([&] { return !view.readingText(); }, 240'000)) << "waited for the text";
    EXPECT_TRUE(copyText->isEnabled());
    // The editor shows the reader's own message, so the two can't tell different things.
    EXPECT_EQ(view.status(), reader.message());
    EXPECT_TRUE(view.status()->startsWith(QStringLiteral("Text copied"))) << view.status()->toStdString();
    EXPECT_EQ(editor.pasteboard.data(QStringLiteral("UTF8_STRING")), QByteArray("Parcel waiting at desk seven"));

    // Busy with another job: the press says so and starts nothing.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Keeps the reader busy with a job whose picture source blocks until the test releases it. The
    // result is asserted, as the refusal below means nothing unless this job was accepted.
    ASSERT_TRUE(reader.readTextToPasteboard(
        &editor.pasteboard, QStringLiteral("Reading text…"),
        [release](std::stop_token stop) -> std::expected<OCRImage, OCRError> {
            // A way out after 20 seconds, so a failed test can't leave the thread waiting for
            // good.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!*release && !stop.stop_requested() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Ends the job with an error rather than a picture, since there is nothing for it to
            // read.
            return std::unexpected(OCRError::of(OCRError::Kind::imageRequired));
        }));
    view.copyText();
    EXPECT_TRUE(waitUntil([&] {
        return view.status() == QStringLiteral("Text is already being read. Try again when it finishes.");
    })) << "waited for the refusal";
    EXPECT_FALSE(view.readingText());
    *release = true;
    // Waits for the blocked job to finish before the reader goes out of scope.
    EXPECT_TRUE(waitUntil([&] { return !reader.isBusy(); })) << "waited for the other job to end";
}

// Two cases, each with one condition missing: a reader but no saved file, then a saved file but no
// reader. The button exists in both and is hidden.
TEST(CaptureEditorViewTest, CopyTextIsOfferedOnlyForASavedCaptureWhenTextCanBeRead) {
    Editor editor;
    OCRController reader(OCRController::Dependencies{});
    editor.textReader = [&reader] { return &reader; };
    CaptureEditorView& unsaved = editor.open(std::nullopt, testing::editorPicture(480, 300, QStringLiteral("Screenshot 1")));
    EXPECT_FALSE(unsaved.findChild<QAbstractButton*>(QStringLiteral("captureEditorCopyText"))->isVisibleTo(&unsaved));
    // Has to come before the next open(), which takes the value over. That call also destroys the
    // view behind `unsaved`.
    editor.textReader = {};
    CaptureEditorView& saved = editor.open(editor.capture());
    EXPECT_FALSE(saved.findChild<QAbstractButton*>(QStringLiteral("captureEditorCopyText"))->isVisibleTo(&saved));
}

TEST(CaptureEditorViewTest, ACopyIsANewFileOfTheChosenTypeAndLeavesTheDocumentAlone) {
    Editor editor;
    CaptureEditorView& view = editor.open(editor.capture());
    const QString target = QDir(testing::temporaryFolder()).filePath(QStringLiteral("Meeting edited.jpg"));
    editor.copyTo = target;
    view.saveCopy(CaptureEditorView::CopyFormat::jpeg);
    ASSERT_TRUE(waitUntil([&] { return view.status().has_value(); }));
    // The suggestion is the capture's name with " edited" and the ending of the chosen type, so it
    // differs from the capture's own file name.
    EXPECT_EQ(editor.suggested, QStringLiteral("Meeting edited.jpg"));
    EXPECT_EQ(view.status(), QStringLiteral("Saved a copy as Meeting edited.jpg"));
    const QImage written(target);
    EXPECT_EQ(written.size(), QSize(480, 300));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A JPEG starts with FF D8. The ending of the name proves nothing, as the PNG bytes could have
    // been written under it.
    EXPECT_TRUE(file.read(3).startsWith("\xFF\xD8")) << "a JPEG, not the PNG bytes";
    EXPECT_EQ(view.document().savedPath(), view.currentItem()->path) << "a copy never becomes the document's file";
    // A cancelled chooser: the name is still suggested, now with the ending for PNG.
    editor.copyTo = std::nullopt;
    view.saveCopy(CaptureEditorView::CopyFormat::png);
    EXPECT_EQ(editor.suggested, QStringLiteral("Meeting edited.png"));
}

// Animate Screenshot turns the picture into a 6-second clip named after the capture with " — Motion",
// the next one under the first free name, and opens each in the motion editor.
TEST(CaptureEditorViewTest, AnimateScreenshotMakesAClipUnderAFreeMotionNameAndOpensIt) {
    Editor editor;
    CaptureEditorView& view = editor.open(editor.capture(QStringLiteral("Shot.png")));
    const auto animate = [&] {
        // The signal is sent by hand because the menu is not really opened, and a menu may bring
        // its actions up to date at that moment.
        emit view.copyMenu()->aboutToShow();
        for (QAction* action : view.copyMenu()->actions())
            if (action->text() == QStringLiteral("Animate Screenshot…"))
                return action->trigger();
        ADD_FAILURE() << "no Animate Screenshot… in the menu";
    };
    animate();
    EXPECT_EQ(view.status(), QStringLiteral("Creating motion clip…"));
    ASSERT_TRUE(waitUntil([&] { return editor.motionOpened.size() == 1; }, 20000)) << "the clip never opened";
    // A reference into the list of opened clips. It is not used after the second clip is added,
    // which may move the list's storage.
    const CaptureItem& clip = editor.motionOpened.first();
    EXPECT_EQ(QFileInfo(clip.path).fileName(), QStringLiteral("Shot — Motion.mp4"));
    EXPECT_EQ(QFileInfo(clip.path).absolutePath(), QFileInfo(editor.folder).absoluteFilePath());
    EXPECT_EQ(clip.kind, CaptureItem::Kind::video);
    // 6 seconds at 30 frames each make 180.
    EXPECT_EQ(testing::mediaFacts(clip.path).videoFrames, 180);
    ASSERT_TRUE(editor.idle());
    EXPECT_EQ(view.status(), QStringLiteral("Motion clip created"));

    // "Shot — Motion.mp4" is taken by now, so the second clip gets a 2 after its name.
    animate();
    ASSERT_TRUE(waitUntil([&] { return editor.motionOpened.size() == 2; }, 20000)) << "the second clip never opened";
    EXPECT_EQ(QFileInfo(editor.motionOpened.last().path).fileName(), QStringLiteral("Shot — Motion 2.mp4"));
}

TEST(CaptureEditorViewTest, SavingAfterAFailedRenderSaysSoInItsOwnWordsAndWritesNothing) {
    Editor editor;
    const CaptureItem item = editor.capture();
    CaptureEditorView& view = editor.open(item);
    const qint64 before = QFileInfo(item.path).size();
    // A region beyond the picture: the engine refuses it and the render fails.
    view.document().addLayer(ScreenshotEdit::withRegion(ScreenshotEdit::Kind::cover, {470, 290, 50, 50}),
                             QStringLiteral("Cover"));
    ASSERT_TRUE(editor.idle());
    view.saveDocument();
    ASSERT_TRUE(editor.idle());
    // The message must be the one for a document with no finished picture. The check after it
    // makes sure that the general one for a picture that can't be decoded is not shown instead.
    EXPECT_EQ(view.status(), QStringLiteral("Couldn't save: ") + CaptureDocument::nothingFinishedMessage);
    EXPECT_NE(view.status(), QStringLiteral("Couldn't save: ") + ScreenshotError::make(ScreenshotError::Kind::decode).message);
    // The capture keeps its size and no project appears beside it, so the refused save has left
    // nothing behind.
    EXPECT_EQ(QFileInfo(item.path).size(), before);
    EXPECT_FALSE(QFileInfo::exists(CaptureProject::projectPath(item.path)));
}

TEST(CaptureEditorViewTest, TheEditListShowsTheNewestFirstAndEarlierMovesAnEditDown) {
    Editor editor;
    CaptureEditorView& view = editor.open(editor.capture());
    CaptureDocument& document = view.document();
    // The three layers are the same operation and differ in their titles, because the list is what
    // is tested.
    for (const char* title : {"Arrow", "Oval", "Numbered Step"})
        document.addLayer(ScreenshotEdit::withRegion(ScreenshotEdit::Kind::cover, {1, 1, 9, 9}), QString::fromUtf8(title));
    // Reads the rows from the inspector at each call, so the order after the move is what is shown
    // then.
    const auto titles = [&] {
        QStringList shown;
        for (QWidget* row : view.inspector().rows())
            shown.append(row->findChild<QLabel*>(QStringLiteral("layerTitle"))->text());
        return shown;
    };
    EXPECT_EQ(titles(), (QStringList{"Numbered Step", "Oval", "Arrow"}));
    // The document holds its layers oldest first. Moving the last one by -1 gives Arrow, Numbered
    // Step, Oval, and the list shows that from the end.
    document.moveLayer(document.layers().last().id, -1);
    EXPECT_EQ(titles(), (QStringList{"Oval", "Numbered Step", "Arrow"}));
    EXPECT_EQ(CaptureEditorInspector::symbolFor(QStringLiteral("Numbered Step")), QStringLiteral("1.circle.fill"));
    EXPECT_EQ(CaptureEditorInspector::symbolFor(QStringLiteral("Oval")), QStringLiteral("circle"));
    EXPECT_EQ(CaptureEditorInspector::symbolFor(QStringLiteral("Sketch")), QStringLiteral("pencil"));
    EXPECT_EQ(CaptureEditorInspector::noteFor(CaptureEditorTool::arrow),
              QStringLiteral("Drag from where the arrow starts to where it points. While drawing you see the picture "
                             "alone. Select (V) shows the finished look."));
}

TEST(CaptureEditorViewTest, OneWindowPerCaptureAndQuitWaitsForUnsavedEdits) {
    Editor editor;
    const CaptureItem item = editor.capture();
    CaptureEditors editors;
    CaptureEditorView::Dependencies dependencies{editor.library, &editor.pasteboard};
    std::optional<CaptureEditorView::Question> asked;
    // Notes the question and leaves it unanswered, so the window can't close and a quit is not
    // allowed to go on.
    dependencies.ask = [&](CaptureEditorView::Question question, auto) { asked = question; };
    CaptureEditorWindow* first = editors.open(item, dependencies);
    // Opening the same item again gives back the window that is there instead of a second one, so
    // two editors can't hold different edits of one file.
    EXPECT_EQ(editors.open(item, dependencies), first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Meeting — Capture Editor")) << "the title names which editor this is";
    ASSERT_TRUE(waitUntil([&] { return first->view().document().rendered() && !first->view().document().isRendering(); }));
    // With nothing unsaved a quit is allowed. After the edit below the same call says no and puts
    // the question.
    EXPECT_TRUE(editors.allowQuit());
    first->view().document().addLayer(ScreenshotEdit::withRegion(ScreenshotEdit::Kind::cover, {1, 1, 9, 9}),
                                      QStringLiteral("Cover"));
    ASSERT_TRUE(waitUntil([&] { return !first->view().document().isRendering(); }));
    EXPECT_FALSE(editors.allowQuit());
    EXPECT_EQ(asked, CaptureEditorView::Question::saveChanges);
    // The close is turned down while the question is open, so the window stays visible.
    first->close();
    EXPECT_TRUE(first->isVisible()) << "a close with unsaved edits asks first";
}

// A save that went to a new file leaves the editor editing that file: asked for the file it came from,
// a new editor opens on it (not the one now holding the edit), and the window's title names the new file.
TEST(CaptureEditorViewTest, AnEditorSavedAsANewFileIsThatFilesEditorAndTheOriginalOpensApart) {
    Editor editor;
    const QString path = QDir(editor.folder).filePath(QStringLiteral("Scan.png"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A 16-bit picture is used because saving it goes to a new file, which the test needs.
        file.write(deepPNG());
    }
    editor.library.reload();
    const CaptureItem original{path, CaptureItem::Kind::image, QDateTime::currentDateTime(), QFileInfo(path).size(), {}};
    CaptureEditors editors;
    CaptureEditorView::Dependencies dependencies{editor.library, &editor.pasteboard};
    CaptureEditorWindow* first = editors.open(original, dependencies);
    CaptureEditorView& view = first->view();
    ASSERT_TRUE(waitUntil([&] { return view.document().rendered() && !view.document().isRendering(); }));
    view.document().addLayer(ScreenshotEdit::withRegion(ScreenshotEdit::Kind::cover, {1, 1, 9, 9}), QStringLiteral("Cover"));
    ASSERT_TRUE(waitUntil([&] { return !view.document().isRendering(); }));
    view.button(QStringLiteral("Save"))->click();
    ASSERT_TRUE(waitUntil([&] { return view.status() && view.status()->startsWith(QStringLiteral("Saved")); }))
        << "waited for the save";
    ASSERT_TRUE(view.document().savedPath());
    const QString saved = *view.document().savedPath();
    // Asserted, as the checks below need two different paths to tell the windows apart.
    ASSERT_NE(saved, path) << "a 16-bit picture is saved as a new file";
    EXPECT_EQ(first->windowTitle(), QFileInfo(saved).completeBaseName() + QStringLiteral(" — Capture Editor"));
    const CaptureItem savedItem{saved, CaptureItem::Kind::image, QDateTime::currentDateTime(), QFileInfo(saved).size(), {}};
    // The window is found by the file it edits now and not by the one it was opened with.
    EXPECT_EQ(editors.open(savedItem, dependencies), first) << "the file saved to has one editor, the one that wrote it";
    CaptureEditorWindow* again = editors.open(original, dependencies);
    EXPECT_NE(again, first) << "the file it came from opens in an editor of its own";
    // Looked up by path, the two files lead to two windows, so the second opening has not taken
    // the first one's place.
    EXPECT_EQ(editors.window(path), again);
    EXPECT_EQ(editors.window(saved), first);
}

} // namespace
} // namespace talvorn
