/*
 * Tests the text editor from its module switch to its window and its neighbours. Text reaches the
 * controller by direct input, as a selection from elsewhere or from the recognised-text page, and
 * a result goes on to the saved-text editor. One model joins these parts, so switching a module on
 * or off must show in controllers and buttons that already exist. Windows are found by searching
 * the top-level widgets, since the tests get no pointer from the calls that open them.
 */
#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/clipboard/snippets/SnippetEditor.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "TALVORN/launcher/textactions/TextActionsView.h"
#include "TALVORN/shell/modules/ModuleContentView.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QTest>

namespace talvorn::testing {
namespace {

using TextActionsWindowTest = AppModelTest;

QWidget* textActionsWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("text-actions"))
            return window;
    }
    return nullptr;
}

KitBorderedButton* buttonTitled(QWidget& page, const QString& title) {
    for (KitBorderedButton* button : page.findChildren<KitBorderedButton*>()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

TEST_F(TextActionsWindowTest, TheEditorFollowsItsModuleAndClearsWhenSwitchedOff) {
    const auto model = makeModel();
    TextActionsController* editor = model->textActions();
    ASSERT_NE(editor, nullptr);
    model->setModuleEnabled(TalvornModule::textActions, true);
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_EQ(model->moduleState(TalvornModule::textActions)->runtime, ModuleRuntimeState::ready);
    // Gives the switch-off something to clear; without it the empty check below would pass on a
    // fresh editor.
    editor->setInput(QStringLiteral("draft"));
    model->setModuleEnabled(TalvornModule::textActions, false);
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_TRUE(editor->input().isEmpty());
    EXPECT_EQ(model->moduleState(TalvornModule::textActions)->runtime, ModuleRuntimeState::disabled);
    // The module is off at this point, and its page must still hold the editor's view.
    ModuleContentView content(*model, TalvornModule::textActions);
    EXPECT_NE(qobject_cast<TextActionsView*>(content.content()), nullptr);
}

TEST_F(TextActionsWindowTest, AReceivedTextBringsTheOneWindowForward) {
    const auto model = makeModel();
    model->setModuleEnabled(TalvornModule::textActions, true);
    installTextActionsWindow(*model);
    ASSERT_EQ(textActionsWindow(), nullptr);
    ASSERT_TRUE(model->textActions()->receiveSelection(QStringLiteral("from elsewhere")).has_value());
    QWidget* window = textActionsWindow();
    ASSERT_NE(window, nullptr) << "a received text did not open the window";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Text Actions"));
    EXPECT_GE(window->minimumWidth(), 760);
    // The pointer is compared after the close, so closing must hide the window and leave the
    // object alive.
    window->close();
    showTextActionsWindow(*model);
    EXPECT_EQ(textActionsWindow(), window) << "a second window was made";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(defaults->data(QStringLiteral("TALVORN.TextActions")).has_value()) << "the frame was not kept";
}

TEST_F(TextActionsWindowTest, AResultOpensTheSavedTextEditorInSelections) {
    const auto model = makeModel();
    model->setModuleEnabled(TalvornModule::textActions, true);
    model->setModuleEnabled(TalvornModule::snippets, true);
    TextActionsController* editor = model->textActions();
    editor->setInput(QStringLiteral("Dear team,\nthanks."));
    editor->preview();
    ModuleContentView content(*model, TalvornModule::textActions);
    content.show();
    QAction* item = nullptr;
    for (QAction* action : content.findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("As a Saved Text…"))
            item = action;
    }
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    SnippetEditor* sheet = nullptr;
    // The editor is a window of its own, so it is not looked for under content. It may appear only
    // after trigger() has returned, hence the repeated search; the lambda sets sheet, which is
    // non-null once the wait succeeds.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<SnippetEditor*>(window); found && found->isVisible())
                sheet = found;
        }
        return sheet != nullptr;
    }, 2000)) << "no saved-text editor opened";
    // The title is the input's first line, here the part before the line break, while the text
    // keeps both lines.
    EXPECT_EQ(sheet->draft().title, QStringLiteral("Dear team,"));
    EXPECT_EQ(sheet->draft().collection, QStringLiteral("Selections"));
    EXPECT_EQ(sheet->draft().text, QStringLiteral("Dear team,\nthanks."));
    sheet->reject();
}

TEST_F(TextActionsWindowTest, ContentSizeFollowsTheScreen) {
    // The height is the screen's less 48, held between 600 and 820: 875 gives 827 and is cut to
    // 820, 600 gives 552 and is raised to 600, 700 gives 652. The width is at most 960. With no
    // screen the height is 772, which is 820 less 48.
    EXPECT_EQ(textActionsContentSize(QSize(1440, 875)), QSize(960, 820));
    EXPECT_EQ(textActionsContentSize(QSize(800, 600)), QSize(800, 600));
    EXPECT_EQ(textActionsContentSize(QSize(1000, 700)), QSize(960, 652));
    EXPECT_EQ(textActionsContentSize(std::nullopt), QSize(960, 772));
}

TEST_F(TextActionsWindowTest, RecognisedTextIsSentToTheEditorWhileItIsOn) {
    const auto model = makeModel();
    model->setModuleEnabled(TalvornModule::ocr, true);
    ASSERT_NE(model->ocr(), nullptr);
    model->ocr()->setText(QStringLiteral("Opening hours"));
    ModuleContentView page(*model, TalvornModule::ocr);
    KitBorderedButton* send = buttonTitled(page, QStringLiteral("Send to Text Actions"));
    ASSERT_NE(send, nullptr);
    // The page is already built, so the button has to follow the switch both ways without the page
    // being made again.
    model->setModuleEnabled(TalvornModule::textActions, false);
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(send->toolTip(), QStringLiteral("Enable Text Actions to send the result there"));
    model->setModuleEnabled(TalvornModule::textActions, true);
    ASSERT_TRUE(send->isEnabled()) << "switching Text Actions on left the button off";
    EXPECT_EQ(send->toolTip(), QStringLiteral("Open the text editor with this text"));
    // A click on a disabled button would do nothing, hence the assertion above. The editor is
    // empty, so the text goes straight into its input.
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(model->textActions()->input(), QStringLiteral("Opening hours"));
    EXPECT_EQ(model->ocr()->message(),
              QStringLiteral("Text sent to Text Actions. Review any existing draft there before replacing it."));

    // A second, different text waits; a third is refused with the editor's reason.
    model->ocr()->setText(QStringLiteral("second"));
    // The input still holds "Opening hours", so "second" is kept as the pending selection instead
    // of overwriting it. There is room for one: "third" is refused and "second" stays.
    QTest::mouseClick(send, Qt::LeftButton);
    model->ocr()->setText(QStringLiteral("third"));
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(model->ocr()->message(),
              QStringLiteral("The text was not sent. ") + errorMessage(TextActionError::pendingSelection));
    EXPECT_EQ(model->textActions()->pendingSelection(), QStringLiteral("second"));
}

} // namespace
} // namespace talvorn::testing
