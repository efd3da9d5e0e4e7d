/*
 * Builds a capture page over a fixture folder and replaces the page's ways out, such as opening a
 * file, asking for text or choosing files, with lambdas that note each call in a list or hand back
 * a prepared answer. A test sets `extend` first, calls `make`, then works the page and reads the
 * lists. `answer` and `chosenFiles` are read at the moment of the call, so they can still change
 * after `make`.
 */
#pragma once

#include "TALVORN/capture/coordinator/CaptureCardView.h"
#include "TALVORN/capture/coordinator/CaptureTextCards.h"
#include "TALVORN/capture/editor/CaptureEditors.h"
#include "TALVORN/capture/motion/CaptureMotionEditorWindow.h"
#include "TALVORN/capture/page/CaptureImageFile.h"
#include "TALVORN/capture/page/CaptureItemTile.h"
#include "TALVORN/capture/page/CaptureLibraryBrowser.h"
#include "TALVORN/capture/page/CaptureModePanel.h"
#include "TALVORN/capture/page/CapturePageTextRecognition.h"
#include "TALVORN/capture/page/CapturePageV2.h"
#include "TALVORN/capture/page/CaptureSharing.h"
#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/ocr/OCREngine.h"
#include "TALVORN/vocabulary/ElapsedTime.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DefaultApplicationLookup.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "TALVORN/kit/V3SectionMenu.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "platform/testing/FakeTrash.h"
#include "TALVORN/capture/screenshots/ScreenshotCapture.h"
#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "tests/capture/page/CaptureFixtureFolder.h"
#include "tests/capture/page/CapturePageShown.h"
#include "tests/capture/screenshots/ScreenshotTestEngine.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QProgressBar>
#include <QMenu>
#include <QMimeData>
#include <QDropEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>

namespace talvorn::testing {

// The capture page on a fixture folder of pictures and recordings, made by `make` once a test has set
// what it needs.
class CapturePageTest : public ::testing::Test {
protected:
    explicit CapturePageTest(int pictures = CaptureFixtureFolder::pictures, int recordings = CaptureFixtureFolder::recordings)
        : fixture(pictures, recordings) {}

    // The assertion returns from `make` alone. A test that goes on after a failed listing would
    // use a null `page`.
    void make() {
        CapturePageV2::Dependencies dependencies{*fixture.coordinator, fixture.defaults};
        dependencies.trash = &fixture.trash;
        dependencies.open = [this](const CaptureItem& item) { opened.append(item.path); };
        // The widget is made without a parent, so whoever receives it has to take ownership.
        dependencies.makeDetails = [this](const CaptureItem& item) -> QWidget* {
            detailed.append(item.path);
            return new QWidget;
        };
        dependencies.makeOptions = [] { return new QWidget; };
        // Notes title and current text as one string: title "Rename" with text "a" gives
        // "Rename:a". While `answer` is unset the caller gets an empty optional, which stands for
        // no answer.
        dependencies.askText = [this](QWidget*, const QString& title, const QString&, const QString& text) {
            asked.append(title + QLatin1Char(':') + text);
            return answer;
        };
        dependencies.chooseFiles = [this](QWidget*) { return chosenFiles; };
        dependencies.openPath = [this](const QString& path) { openedPaths.append(path); };
        // Runs last, so a test can replace the lambdas set above as well as add to them. The
        // dependencies are moved away right after, so a later change to `extend` does nothing.
        if (extend)
            extend(dependencies);
        page = testing::showCapturePage(fixture, std::move(dependencies));
        ASSERT_TRUE(page) << "the fixture folder was not listed";
    }

    CaptureLibraryBrowser& browser() { return page->browser(); }
    // Scrolls "Your captures" to the top of the page, for screenshots of it.
    void scrollToLibrary() {
        QScrollArea* scroll = page->page().scrollArea();
        // Leaves 60 pixels above the browser: at y 900 the bar goes to 840. Near the top, y 40
        // would give -20, which the scroll bar limits to its minimum.
        scroll->verticalScrollBar()->setValue(browser().mapTo(scroll->widget(), QPoint(0, 0)).y() - 60);
        QApplication::processEvents();
    }
    // Only image tiles count; recordings are passed over, and a browser without image tiles is
    // ready at once. The tiles are fetched anew on each poll, so a rebuilt list does no harm.
    bool thumbnailsLoaded() {
        return testing::waitUntil([&] {
            for (CaptureItemTile* tile : browser().tiles())
                if (tile->item().kind == CaptureItem::Kind::image && !tile->thumbnail())
                    return false;
            return true;
        }, 15000);
    }

    CaptureFixtureFolder fixture;
    // Declared after `fixture` and so destroyed before it, as the page works on the fixture's
    // coordinator and defaults.
    std::unique_ptr<CapturePageV2> page;
    QStringList opened;
    QStringList openedPaths;
    QStringList detailed;
    QStringList asked;
    std::optional<QString> answer;
    QStringList chosenFiles;
    // Adds to the page's dependencies before it is made.
    std::function<void(CapturePageV2::Dependencies&)> extend;
};

} // namespace talvorn::testing
