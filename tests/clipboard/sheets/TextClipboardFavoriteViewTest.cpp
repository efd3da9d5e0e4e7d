#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/sheets/ClipboardTextFavorite.h"
#include "TALVORN/clipboard/sheets/TextClipboardFavoriteView.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace talvorn {
namespace {

using namespace talvorn::testing;

class TextClipboardFavoriteViewTest : public ClipboardControllerFixture {};

TEST_F(TextClipboardFavoriteViewTest, WithHistoryOffItOffersToEnableItThenHandsOverToTheEditor) {
    makeController();
    TextClipboardFavoriteView sheet(*controller, QStringLiteral("Result text"), [this] { controller->setEnabled(true); });
    sheet.show();
    EXPECT_TRUE(sheet.enableButton().isVisibleTo(&sheet));
    EXPECT_TRUE(sheet.enableButton().isDefault());
    EXPECT_FALSE(sheet.loadingText().isVisibleTo(&sheet));
    writeShot(sheet, QStringLiteral("text-clipboard-favorite"));

    sheet.enableButton().click();
    // Loaded and ready: the editor replaces the introduction with the first collection, unasked.
    ASSERT_TRUE(waitUntil([&] { return sheet.editor() != nullptr; })) << "waited for the favourite editor";
    ASSERT_FALSE(controller->library().collections.isEmpty());
    EXPECT_EQ(sheet.initialCollection(), controller->library().collections.first().id);
    auto* editor = qobject_cast<ClipboardTextFavorite*>(sheet.editor());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->textEditor().toPlainText(), QStringLiteral("Result text"));
    EXPECT_NE(editor->collectionPicker(), nullptr);
    editor->cancelButton().click();
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(TextClipboardFavoriteViewTest, AReadyClipboardHandsOverAtOnce) {
    startWatching();
    TextClipboardFavoriteView sheet(*controller, QStringLiteral("x"), {});
    // Opened the way Text Actions opens it: made, then shown; the editor takes its place.
    sheet.open();
    ASSERT_TRUE(waitUntil([&] { return sheet.editor() != nullptr; })) << "waited for the favourite editor";
    EXPECT_TRUE(waitUntil([&] { return !sheet.isVisible(); })) << "waited for the sheet to step aside";
    EXPECT_EQ(sheet.initialCollection(), controller->library().collections.first().id);
    sheet.editor()->close();
}

} // namespace
} // namespace talvorn
