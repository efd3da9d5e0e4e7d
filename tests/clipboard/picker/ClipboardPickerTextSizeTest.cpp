/*
 * Checks that the clipboard picker's panel, key hints and rows have room for their words as the
 * desktop text size grows. The fixture copies one line through the watched clipboard so that the
 * list has a row, then builds the picker on a fake hot key source and a fake key sender. The test
 * sets a size first and builds a fresh view after it, then measures the widgets once they have
 * been laid out.
 */
#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/picker/ClipboardPickerController.h"
#include "TALVORN/clipboard/picker/ClipboardPickerView.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "platform/testing/FakeHotKeys.h"
#include "platform/testing/FakeKeySender.h"
#include "tests/support/DesktopTextSize.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QListWidget>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// The picker under the desktop's text size and a larger one: its words grow, and the panel grows with
// them, so every key hint is still drawn whole inside it and a row still holds its title.
class ClipboardPickerTextSizeTest : public ClipboardControllerFixture {
protected:
    platform::FakeHotKeys hotKeys;
    platform::FakeKeySender keys;
    // Declared after the fakes it is built on, so it is destroyed before them.
    std::unique_ptr<ClipboardPickerController> picker;

    void SetUp() override {
        // The target handed to the picker below names the same window, 42.
        keys.setFocusedWindow(42);
        startWatching();
        copyText(QStringLiteral("a copied line"));
        tick();
        picker = std::make_unique<ClipboardPickerController>(ClipboardPickerController::Dependencies{
            *controller, defaults, std::make_unique<GlobalShortcutRegistry>(hotKeys, GlobalShortcutRegistry::signatureFrom("TVCL")),
            keys, board, [] { return std::optional(ClipboardPickerController::Target{42, 500}); }, [](quint32) {},
            [](qint64) { return true; }, [](const QString& text) { return text.trimmed(); }, {}, {}});
        picker->setEnabled(true);
    }
};

TEST_F(ClipboardPickerTextSizeTest, TheKeyHintsAndRowsKeepTheirRoomUnderALargerText) {
    DesktopTextSize textSize(10);
    for (const qreal points : {10.0, 15.0}) {
        SCOPED_TRACE(points);
        textSize.set(points);
        ClipboardPickerView view(*picker);
        view.show();
        picker->showPicker();
        // Pending show and layout events must run first, or the sizes below would be read too
        // early.
        QCoreApplication::processEvents();
        // At 15 points the panel must be 1.5 times its base width; the 1 taken off leaves room for
        // rounding.
        EXPECT_GE(view.width(), ClipboardPickerController::panelSize.width() * points / 10 - 1);
        int hints = 0;
        for (QLabel* label : view.findChildren<QLabel*>()) {
            // A label counts as a hint if its own style sheet sets a font size, nothing hides it
            // within the view, and it has text.
            if (!label->styleSheet().contains(QStringLiteral("font-size")) || !label->isVisibleTo(&view) ||
                label->text().isEmpty())
                continue;
            ++hints;
            // A label may sit in nested widgets, so its corner is mapped into the view before it
            // is compared with the view's rectangle.
            const QRect shown(label->mapTo(&view, QPoint()), label->size());
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            EXPECT_TRUE(view.rect().contains(shown)) << label->text().toStdString();
        }
        // Also keeps the loop from passing because it found no labels to measure.
        EXPECT_GE(hints, 10) << "five keys with their words";
        auto* list = view.findChild<QListWidget*>();
        ASSERT_TRUE(list);
        ASSERT_GT(list->count(), 0);
        EXPECT_GE(list->visualItemRect(list->item(0)).height(), QFontMetrics(KitFont::make(13, QFont::Normal)).height())
            << "a row holds its title";
        if (points > 10)
            writeShot(view, QStringLiteral("clipboard-picker-larger-text"));
    }
}

} // namespace
} // namespace talvorn
