#include "TALVORN/kit/KitDialogOwners.h"

#include "TALVORN/kit/V3Page.h"
#include "platform/testing/FakeDefaults.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A dialog a test runs ends within ten seconds whatever the case does, failing the test, rather than wait.
void endAfterADeadline(QDialog& dialog) {
    QTimer::singleShot(10'000, &dialog, [&dialog] {
        ADD_FAILURE() << "a dialog the test ran was still open after 10 s";
        dialog.reject();
    });
}

// A control that runs a dialog of its own on its stack, as a file panel or a confirmation does, and
// reads its own state once the dialog ends.
struct Chooser : QWidget {
    using QWidget::QWidget;
    int answered = 0;
    void choose(const std::function<void(QDialog&)>& meanwhile) {
        QDialog panel(this);
        QTimer::singleShot(0, &panel, [&] { meanwhile(panel); });
        endAfterADeadline(panel);
        panel.exec();
        ++answered;
    }
};

bool settleUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A sheet closed from outside while a control of its own runs a dialog (the sheet replaced by a global
// shortcut, the tray's Quit, its module turned off) goes once that dialog has, never inside its loop.
TEST(KitDialogOwnersTest, ASheetClosedWhileItsOwnDialogRunsGoesOnceThatDialogHas) {
    KitDialogOwners::install();
    struct Case {
        const char* name;
        int answers;
        // Run inside the chooser's dialog; `close` asks the sheet to go and `end` notes whether the
        // sheet is still there, then ends that dialog.
        std::function<void(QDialog& panel, Chooser& chooser, std::function<void()> close,
                           std::function<void(QDialog&)> end)>
            meanwhile;
    };
    const Case cases[] = {
        {"closed while its dialog runs", 1,
         [](QDialog& panel, Chooser&, auto close, auto end) {
             close();
             QTimer::singleShot(30, &panel, [&panel, end] { end(panel); });
         }},
        {"closed while a second dialog runs inside the first, which goes last", 2,
         [](QDialog& panel, Chooser& chooser, auto close, auto end) {
             QTimer::singleShot(10, &panel, [&panel, &chooser, close, end] {
                 chooser.choose([close](QDialog& inner) {
                     close();
                     QTimer::singleShot(30, &inner, &QDialog::reject);
                 });
                 QTimer::singleShot(30, &panel, [&panel, end] { end(panel); });
             });
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QPointer<QDialog> sheet = new QDialog;
        QPointer<Chooser> chooser = new Chooser(sheet);
        sheet->open();
        bool aliveAtTheEnd = false;
        chooser->choose([&](QDialog& panel) {
            row.meanwhile(
                panel, *chooser,
                [&] {
                    sheet->reject();
                    sheet->deleteLater();
                },
                [&](QDialog& last) {
                    aliveAtTheEnd = !sheet.isNull();
                    last.accept();
                });
        });
        // Back in the control's own code: it and its sheet are still there.
        ASSERT_FALSE(chooser.isNull());
        EXPECT_TRUE(aliveAtTheEnd) << "the sheet stayed while its outermost dialog ran";
        EXPECT_EQ(chooser->answered, row.answers);
        EXPECT_TRUE(settleUntil([&] { return sheet.isNull(); })) << "the sheet went once its dialog had";
    }
}

// Nothing is held back when no dialog of the owner's own is shown: one of another window running, or
// its own dialog hidden and kept for later.
TEST(KitDialogOwnersTest, AnOwnerWithoutADialogShownGoesAtOnce) {
    KitDialogOwners::install();
    QPointer<QWidget> page = new QWidget;
    auto* kept = new QDialog(page);
    kept->setModal(true);
    kept->show();
    kept->hide();
    QDialog other;
    bool goneInside = false;
    QTimer::singleShot(0, &other, [&] {
        page->deleteLater();
        QTimer::singleShot(50, &other, [&] {
            goneInside = page.isNull();
            other.accept();
        });
    });
    endAfterADeadline(other);
    other.exec();
    EXPECT_TRUE(goneInside) << "the page went while a dialog not its own ran";
}

// A page left (a page change by a global shortcut, its module turned off from the tray) while a control
// of its sheet runs a dialog: the sheet sits on the page's window, not on the page, yet the page and
// its sheet wait for that dialog.
TEST(KitDialogOwnersTest, APageLeftWhileADialogOfItsSheetRunsGoesOnceThatDialogHas) {
    KitDialogOwners::install();
    platform::FakeDefaults defaults;
    QWidget window;
    QPointer<Chooser> chooser;
    V3Page::Inputs inputs;
    inputs.destination = {"battery", "Battery", "battery.75percent", DSCategory::forPage(u"battery")};
    inputs.content = new QWidget;
    inputs.sheetContent = [&](const PageSheet&) { return chooser = new Chooser; };
    QPointer<V3Page> page = new V3Page(std::move(inputs), defaults, &window);
    window.show();
    page->setSheet(PageSheet{"rules", "Rules"});
    ASSERT_FALSE(chooser.isNull());
    bool aliveAtTheEnd = false;
    chooser->choose([&](QDialog& panel) {
        page->hide();
        page->deleteLater();
        QTimer::singleShot(30, &panel, [&] {
            aliveAtTheEnd = !page.isNull();
            panel.accept();
        });
    });
    ASSERT_FALSE(chooser.isNull()) << "the sheet's control is still there as its dialog returns";
    EXPECT_TRUE(aliveAtTheEnd);
    EXPECT_EQ(chooser->answered, 1);
    EXPECT_TRUE(settleUntil([&] { return page.isNull() && chooser.isNull(); })) << "the page and its sheet went";
}

} // namespace
} // namespace talvorn
