/*
 * Exercises the document behind the capture editor: a picture, the layers drawn on it, a frame
 * around the result and the undo history. A change marks the document as rendering, and the result
 * arrives later, so the tests wait until it has settled before they look at pictures or issues.
 * Finished pictures are compared with what the engine makes from the same edits, one after
 * another. Limits, refused changes, failed renders and a release in the middle of a render are
 * covered too.
 */
#include "TALVORN/capture/editor/CaptureDocument.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "tests/capture/editor/CaptureEditorTestPicture.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace talvorn {
namespace {

using testing::editorPicture;
using testing::waitUntil;

// Wrapping x at 100 keeps the box inside the test picture for large loop counters: box(298) starts
// at 98 and ends before column 118.
ScreenshotEdit box(qint64 x) {
    ScreenshotEdit edit = ScreenshotEdit::withRegion(ScreenshotEdit::Kind::cover, {x % 100, 10, 20, 20});
    edit.ink = {0, 0, 0, QStringLiteral("Black")};
    return edit;
}

// A document holding a picture that was never saved, its first render published.
std::unique_ptr<CaptureDocument> opened() {
    auto document = std::make_unique<CaptureDocument>();
    bool done = false;
    document->open(std::nullopt, editorPicture(), [&] { done = true; });
    // The flag is a local that the callback writes to, so the wait has to come before the return.
    // EXPECT is used because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(waitUntil([&] { return done; })) << "waited for the picture to open";
    return document;
}

// Gives false when the wait runs out, so callers assert on it before they read a result. Settled
// means that rendering has ended, not that it succeeded.
bool settled(CaptureDocument& document) {
    return waitUntil([&] { return !document.isRendering(); });
}

// What Copy or Save would get: the outer optional is empty when the document never answered.
std::optional<std::optional<ScreenshotImage>> finishedPicture(CaptureDocument& document) {
    // Shared and captured by value, so an answer that comes after the wait has given up still has
    // a place to write to.
    auto finished = std::make_shared<std::optional<std::optional<ScreenshotImage>>>();
    document.settledRender([finished](std::optional<ScreenshotImage> picture) { *finished = picture; });
    // The result of the wait can be ignored, because a missing answer already shows as an empty
    // outer optional.
    waitUntil([&] { return finished->has_value(); });
    return *finished;
}

TEST(CaptureDocumentTest, TheThreeHundredthEditIsTheLastAndTheLimitStillLetsTheFinishedPictureOut) {
    auto document = opened();
    QList<CaptureLayer> layers;
    for (int i = 0; i < 299; ++i)
        layers.append({QUuid::createUuid(), QStringLiteral("Cover"), box(i), false});
    // The first 299 layers come in one call, so addLayer is used just for the edits at the limit:
    // the 300th is taken, and the next leaves both the layers and the undo count as they were.
    document->setLayers(layers);
    document->addLayer(box(1), QStringLiteral("Cover"));
    EXPECT_EQ(document->layers().size(), 300);
    ASSERT_TRUE(settled(*document)) << "waited for the render of 300 edits";
    const qsizetype steps = document->undoCount();
    document->addLayer(box(2), QStringLiteral("Cover"));
    EXPECT_EQ(document->layers().size(), 300);
    EXPECT_EQ(document->undoCount(), steps);
    EXPECT_EQ(document->issue(), CaptureDocument::layerLimitMessage);
    // "Export a copy to continue": the message informs, it does not hold the finished picture back.
    const auto finished = finishedPicture(*document);
    // The outer optional says that the document answered, the inner one that it had a picture to
    // give.
    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(finished->has_value());
}

TEST(CaptureDocumentTest, UndoKeepsTheNewestEightyStepsAndANewStepEndsRedo) {
    auto document = opened();
    for (int i = 0; i < 81; ++i) {
        ScreenshotFrame frame;
        // Neighbouring states get a different padding, and it stays between 0 and 49.
        frame.padding = i % 50;
        document->recordUndo({{}, frame});
    }
    // The 81st step pushes out the oldest. From here the count goes 80, 80 with the two layers, 79
    // after an undo, 80 after the redo, 79 after the next undo and 80 again with box(3).
    EXPECT_EQ(document->undoCount(), 80);
    document->addLayer(box(1), QStringLiteral("Cover"));
    document->addLayer(box(2), QStringLiteral("Cover"));
    const CaptureDocumentState before = document->state();
    document->undo();
    EXPECT_EQ(document->redoCount(), 1);
    document->redo();
    EXPECT_EQ(document->state(), before);
    document->undo();
    // The undone layer could be redone up to this point. Adding another starts a new branch, so
    // the redo list has to be emptied.
    document->addLayer(box(3), QStringLiteral("Cover"));
    EXPECT_EQ(document->redoCount(), 0);
    EXPECT_EQ(document->undoCount(), 80);

    CaptureDocument empty;
    // With no history, undo must not leave anything behind for redo either.
    empty.undo();
    EXPECT_EQ(empty.undoCount(), 0);
    EXPECT_EQ(empty.redoCount(), 0);
}

TEST(CaptureDocumentTest, LayerOperationsOnMissingIdsOrPastTheEndsChangeNothing) {
    auto document = opened();
    document->addLayer(box(1), QStringLiteral("A"));
    document->addLayer(box(2), QStringLiteral("B"));
    const QUuid first = document->layers().first().id;
    const QUuid last = document->layers().last().id;
    const qsizetype steps = document->undoCount();
    // Moving the first layer further to the front or the last further to the back does nothing,
    // and neither do unknown ids. None of the four calls may leave an undo step that would seem to
    // do nothing when used.
    document->moveLayer(first, -1);
    document->moveLayer(last, +1);
    document->removeLayer(QUuid::createUuid());
    document->toggleLayer(QUuid::createUuid());
    EXPECT_EQ(document->undoCount(), steps);
    document->moveLayer(first, +1);
    EXPECT_EQ(document->layers().first().title, QStringLiteral("B"));
    const CaptureDocumentState before = document->state();
    // Two toggles lead back to an equal state but remain two steps. With the move before them that
    // makes steps + 3.
    document->toggleLayer(first);
    document->toggleLayer(first);
    EXPECT_EQ(document->state(), before);
    EXPECT_EQ(document->undoCount(), steps + 3);
    document->removeLayer(first);
    EXPECT_EQ(document->layers().size(), 1);
}

TEST(CaptureDocumentTest, AnEqualFrameRecordsNothingAndAnInvalidOneIsPutBack) {
    auto document = opened();
    ASSERT_TRUE(settled(*document));
    const qsizetype steps = document->undoCount();
    // Setting the frame the document already has must not start a render either, which is why the
    // test waits for it to settle first.
    document->setFrame(document->frame());
    EXPECT_EQ(document->undoCount(), steps);
    EXPECT_FALSE(document->isRendering());
    ScreenshotFrame invalid = document->frame();
    // Far outside the allowed range: the document goes back to the frame it had, which is still
    // the plain one after opening, and records no step.
    invalid.padding = 100000;
    document->setFrame(invalid);
    EXPECT_EQ(document->frame(), ScreenshotFrame::plain());
    EXPECT_EQ(document->undoCount(), steps);
    ScreenshotFrame padded = ScreenshotFrame::plain();
    padded.padding = 20;
    document->setFrame(padded);
    EXPECT_EQ(document->undoCount(), steps + 1);
    document->undo();
    EXPECT_EQ(document->frame(), ScreenshotFrame::plain());
}

TEST(CaptureDocumentTest, APictureNeverSavedIsUnsavedAndAnEmptyDocumentIsNot) {
    CaptureDocument empty;
    EXPECT_FALSE(empty.hasUnsavedChanges());
    // Without a picture there is nothing to draw on, so the layer is dropped.
    empty.addLayer(box(1), QStringLiteral("Cover"));
    EXPECT_TRUE(empty.layers().isEmpty());
    auto document = opened();
    EXPECT_TRUE(document->hasUnsavedChanges());
}

TEST(CaptureDocumentTest, ChangesInABurstPublishOneRender) {
    auto document = opened();
    ASSERT_TRUE(settled(*document));
    int published = 0;
    // Connected after the first render has settled, so that the count starts with the burst.
    QObject::connect(document.get(), &CaptureDocument::renderedChanged, document.get(), [&] { ++published; });
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 5; ++i) {
        document->addLayer(box(i * 10), QStringLiteral("Cover"));
        EXPECT_TRUE(document->isRendering());
        // A condition that never holds turns the wait into a short pause, which spreads the
        // changes out in time as quick clicks would.
        waitUntil([] { return false; }, 10);
    }
    ASSERT_TRUE(settled(*document)) << "waited for the burst's render";
    EXPECT_EQ(published, 1);
    const auto finished = finishedPicture(*document);
    ASSERT_TRUE(finished && *finished);
    // Shows that the one published render contains the layers and isn't the opened picture handed
    // out again.
    EXPECT_NE((*finished)->png, document->original()->png);
}

TEST(CaptureDocumentTest, AFailedRenderKeepsThePicturesAndHoldsTheFinishedPictureBack) {
    auto document = opened();
    ASSERT_TRUE(settled(*document));
    const QImage before = document->renderedBitmap();
    // A region beyond the picture is refused by the engine.
    document->addLayer(ScreenshotEdit::withRegion(ScreenshotEdit::Kind::cover, {150, 110, 50, 50}), QStringLiteral("Cover"));
    ASSERT_TRUE(settled(*document));
    ASSERT_TRUE(document->issue().has_value());
    // The last good picture stays on the canvas after the failure, while settledRender answers
    // without a picture, so an outdated one can't be copied or saved by mistake.
    EXPECT_EQ(document->renderedBitmap(), before);
    auto finished = finishedPicture(*document);
    ASSERT_TRUE(finished.has_value());
    EXPECT_FALSE(finished->has_value());
    // Removing the refused layer is enough to recover: the next render succeeds and the finished
    // picture can be handed out again.
    document->undo();
    ASSERT_TRUE(settled(*document));
    finished = finishedPicture(*document);
    EXPECT_TRUE(finished.has_value() && finished->has_value());
}

// The preview, the copy and the saved file are all this one picture, so it must be exactly what the edits
// applied one at a time through the engine make.
TEST(CaptureDocumentTest, AllEditsAtOnceMakeThePictureOneEditAfterAnotherMakes) {
    const ScreenshotImage original = editorPicture(320, 240);
    const ScreenshotInk red{0.9, 0.05, 0.08, QStringLiteral("Red")};
    QList<ScreenshotEdit> edits;
    edits.append(ScreenshotEdit::arrow({10, 10}, {200, 120}, red, 4));
    // The edits overlap on purpose. The blur spans columns 60 to 179 and rows 40 to 129, the arrow
    // runs through it and the magnifier sits at 100, 100 inside it, so a change in their order
    // would change the pixels.
    ScreenshotEdit blur = ScreenshotEdit::withRegion(ScreenshotEdit::Kind::blurStrength, {60, 40, 120, 90});
    blur.first = 7;
    edits.append(blur);
    ScreenshotEdit magnify;
    magnify.kind = ScreenshotEdit::Kind::magnifyZoom;
    magnify.start = {100, 100};
    magnify.first = 40;
    magnify.second = 200;
    edits.append(magnify);
    ScreenshotEdit step;
    step.kind = ScreenshotEdit::Kind::counter;
    step.start = {280, 200};
    step.first = 3;
    step.ink = red;
    step.second = 30;
    edits.append(step);
    edits.append(ScreenshotEdit::crop({20, 20, 260, 200}));
    // This region is counted in the cropped picture. Its corner 0, 0 is the point 20, 20 of the
    // original, because the crop comes before it.
    ScreenshotEdit cover = ScreenshotEdit::withRegion(ScreenshotEdit::Kind::cover, {0, 0, 50, 40});
    cover.ink = {0, 0, 0, QStringLiteral("Black")};
    edits.append(cover);
    ScreenshotImage chained = original;
    // Each round starts from the finished picture of the round before, so later edits see the
    // pixels and the size the earlier ones left.
    for (const ScreenshotEdit& edit : edits) {
        auto next = ScreenshotEngine::renderImageNow(chained, edit);
        ASSERT_TRUE(testing::isOk(next));
        chained = *next;
    }
    auto together = ScreenshotEngine::renderEditsNow(original, edits);
    ASSERT_TRUE(testing::isOk(together));
    EXPECT_EQ(together->width, 260);
    // Decoded pixels are compared, as the same picture can be written as different PNG bytes.
    EXPECT_EQ(QImage::fromData(together->png, "PNG"), QImage::fromData(chained.png, "PNG"));
    // The crop would reach column 350 and row 250 of a picture that is 320 by 240, and it is
    // refused as a bad selection.
    auto refused = ScreenshotEngine::renderEditsNow(original, {ScreenshotEdit::crop({300, 200, 50, 50})});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ScreenshotError::Kind::selection);
}

// The document keeps its pictures decoded and encodes only what leaves it: what it hands out must be
// the PNG the engine makes edit after edit, then the frame, and an untouched picture its own bytes.
TEST(CaptureDocumentTest, TheFinishedPictureIsTheEnginesEditAfterEditWithTheFrameLast) {
    auto document = opened();
    ASSERT_TRUE(settled(*document));
    const ScreenshotImage original = *document->original();
    auto untouched = finishedPicture(*document);
    ASSERT_TRUE(untouched && *untouched);
    EXPECT_EQ((*untouched)->png, original.png) << "an untouched picture is handed out as it was opened";

    const ScreenshotInk red{0.9, 0.05, 0.08, QStringLiteral("Red")};
    ScreenshotEdit blur = ScreenshotEdit::withRegion(ScreenshotEdit::Kind::blurStrength, {40, 30, 80, 60});
    blur.first = 7;
    const QList<ScreenshotEdit> edits{ScreenshotEdit::arrow({10, 10}, {150, 100}, red, 4), blur, box(30),
                                      ScreenshotEdit::crop({5, 5, 150, 110})};
    for (const ScreenshotEdit& edit : edits)
        document->addLayer(edit, QStringLiteral("Edit"));
    const ScreenshotFrame frame; // padding, corners and a shadow
    // If the default frame were plain, the comparison below would pass without testing the
    // framing.
    ASSERT_FALSE(frame.isPlain());
    document->setFrame(frame);
    ASSERT_TRUE(settled(*document));

    ScreenshotImage chained = original;
    QList<ScreenshotEdit> all = edits;
    // The engine takes a frame as one more edit. It goes last because the document puts its frame
    // around the result of all layers, here around the cropped picture.
    ScreenshotEdit framing;
    framing.kind = ScreenshotEdit::Kind::frame;
    framing.frame = frame;
    all.append(framing);
    for (const ScreenshotEdit& edit : all) {
        auto next = ScreenshotEngine::renderImageNow(chained, edit);
        ASSERT_TRUE(testing::isOk(next));
        chained = *next;
    }
    const auto finished = finishedPicture(*document);
    ASSERT_TRUE(finished && *finished);
    EXPECT_EQ((*finished)->width, chained.width);
    EXPECT_EQ((*finished)->height, chained.height);
    EXPECT_EQ(QImage::fromData((*finished)->png, "PNG"), QImage::fromData(chained.png, "PNG"));
    // QImage compares the pixel format as well, so both sides are brought to the same one and just
    // the pixels decide.
    EXPECT_EQ(document->renderedBitmap().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              QImage::fromData(chained.png, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << "the canvas shows what is copied";
    // Asked again without a change, the same PNG comes back without another encode.
    const auto again = finishedPicture(*document);
    ASSERT_TRUE(again && *again);
    EXPECT_EQ((*again)->id, (*finished)->id);
}

TEST(CaptureDocumentTest, ADocumentReleasedWhileRenderingPublishesNothing) {
    auto document = opened();
    bool published = false;
    QObject::connect(document.get(), &CaptureDocument::renderedChanged, document.get(), [&] { published = true; });
    document->addLayer(box(1), QStringLiteral("Cover"));
    // The layer has just started a render, so the document goes away while a result is still due.
    // The pause after it gives that result time to arrive.
    document.reset();
    waitUntil([] { return false; }, 150);
    EXPECT_FALSE(published);
}

} // namespace
} // namespace talvorn
