#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The controllers call back into this fixture, so they must not outlive it. The tests keep them as
// locals for that reason.
class TextActionsControllerTest : public ::testing::Test {
protected:
    // Builds a controller that reads the fixture's defaults, so stored choices must be written
    // before the call. A second controller adds to the same counters as the first.
    std::unique_ptr<TextActionsController> make(bool enabled = true) {
        auto controller = std::make_unique<TextActionsController>(TextActionsController::Dependencies{
            defaults, [this](const QUrl& address) {
                opened.append(address);
                return browserAccepts;
            }});
        controller->onRequestWindow = [this] { ++windowRequests; };
        controller->setEnabled(enabled);
        return controller;
    }

    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
    // An address is noted before the browser's answer is given, so refused ones are in the list
    // too.
    QList<QUrl> opened;
    // Read afresh at each call, so a test can change the answer halfway through.
    bool browserAccepts = true;
    int windowRequests = 0;
};

TEST_F(TextActionsControllerTest, ChoicesAreRestoredAndStoredByRawValue) {
    defaults.setValue(QString::fromLatin1(TextActionsController::transformKey), QStringLiteral("sortLines"));
    // A stored name that matches no search source must not break the start; the controller falls
    // back to DuckDuckGo.
    defaults.setValue(QString::fromLatin1(TextActionsController::searchKey), QStringLiteral("Bing"));
    auto controller = make();
    EXPECT_EQ(controller->transform(), TextTransform::sortLines);
    EXPECT_EQ(controller->searchSource(), TextSearchSource::duckDuckGo);
    controller->setSearchSource(TextSearchSource::wikipedia);
    EXPECT_EQ(defaults.string(QString::fromLatin1(TextActionsController::searchKey)), QStringLiteral("Wikipedia"));
}

TEST_F(TextActionsControllerTest, PreviewCopyAndChangeAgain) {
    auto controller = make();
    // The result may be longer than the input: ß becomes SS, so six letters turn into seven.
    controller->setInput(QStringLiteral("straße"));
    controller->setTransform(TextTransform::uppercase);
    controller->preview();
    EXPECT_EQ(controller->output(), QStringLiteral("STRASSE"));
    EXPECT_EQ(controller->message(), QStringLiteral("Preview ready. Copy or save the result when you are ready."));
    controller->copyResult(&pasteboard);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("STRASSE"));
    EXPECT_EQ(controller->message(), QStringLiteral("Result copied as plain text."));
    controller->useResultAsInput();
    EXPECT_EQ(controller->input(), QStringLiteral("STRASSE"));
    EXPECT_FALSE(controller->output().has_value()) << "a new input drops the result";

    // A result just over the input limit cannot become the next input.
    controller->setInput(QString(131072, QChar(0x0149)));
    // U+0149 takes two bytes in UTF-8, so the input is 131072 × 2 = 262144 bytes, exactly the
    // limit. In capitals it becomes two characters of three bytes together, which makes 393216
    // bytes: allowed as a result, too large as an input.
    controller->preview();
    ASSERT_TRUE(controller->output().has_value());
    controller->useResultAsInput();
    EXPECT_EQ(controller->message(), errorMessage(TextActionError::tooLarge));
    EXPECT_EQ(controller->input().size(), 131072);
}

TEST_F(TextActionsControllerTest, FailuresBecomeTheMessageAndKeepTheEditor) {
    auto controller = make();
    // One byte over the input limit of 262144.
    controller->setInput(QString(262145, QLatin1Char('a')));
    controller->preview();
    EXPECT_FALSE(controller->output().has_value());
    EXPECT_EQ(controller->message(), errorMessage(TextActionError::tooLarge));

    controller->setInput(QStringLiteral("text"));
    controller->preview();
    // The input is previewed before the clipboard starts refusing, so the failure belongs to the
    // copy. The result stays and can be copied again later.
    pasteboard.refuseWrites(true);
    controller->copyResult(&pasteboard);
    EXPECT_EQ(controller->message(), errorMessage(TextActionError::copyFailed));
    EXPECT_EQ(controller->output(), QStringLiteral("text"));

    // A copy has its own, larger limit: 1048577 is one more than 1024 × 1024, and the error
    // differs from the one for a large input.
    EXPECT_EQ(TextActionsController::copyPlainText(QString(1048577, QLatin1Char('a')), &pasteboard).error(),
              TextActionError::outputTooLarge);

    auto off = make(false);
    off->preview();
    EXPECT_EQ(off->message(), errorMessage(TextActionError::disabled));
}

TEST_F(TextActionsControllerTest, OnlyTheResultIsSearched) {
    auto controller = make();
    // The preview succeeds, but spaces alone are nothing to search for. Searching anyway reports
    // the same error as a query that is too long and opens no address.
    controller->setInput(QStringLiteral("   "));
    controller->preview();
    EXPECT_FALSE(controller->canSearch());
    controller->searchWeb();
    EXPECT_EQ(controller->message(), errorMessage(TextActionError::searchTooLarge));
    EXPECT_TRUE(opened.isEmpty());

    controller->setInput(QStringLiteral("Ada Lovelace"));
    controller->preview();
    // Changing the search source after the preview keeps the result, so no second preview is
    // needed.
    controller->setSearchSource(TextSearchSource::wikipedia);
    ASSERT_TRUE(controller->canSearch());
    controller->searchWeb();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().host(), QStringLiteral("en.wikipedia.org"));
    EXPECT_EQ(controller->message(), QStringLiteral("Asked your browser to search Wikipedia."));
    browserAccepts = false;
    controller->searchWeb();
    EXPECT_EQ(controller->message(), errorMessage(TextActionError::browserFailed));
    EXPECT_EQ(controller->output(), QStringLiteral("Ada Lovelace"));
}

TEST_F(TextActionsControllerTest, ReceivedTextIsTakenParkedOrRefused) {
    auto controller = make();
    // A choice other than plain is set first, so that the reset caused by the received text can be
    // seen, both in the controller and in the defaults.
    controller->setTransform(TextTransform::sortLines);
    ASSERT_TRUE(controller->receiveSelection(QStringLiteral("first")).has_value());
    EXPECT_EQ(controller->input(), QStringLiteral("first"));
    EXPECT_EQ(controller->output(), QStringLiteral("first"));
    EXPECT_EQ(controller->transform(), TextTransform::plain);
    EXPECT_EQ(defaults.string(QString::fromLatin1(TextActionsController::transformKey)), QStringLiteral("plain"));
    EXPECT_EQ(controller->message(), QStringLiteral("Selection received. Review it before copying or saving."));
    EXPECT_EQ(windowRequests, 1);

    // The same text, composed differently, is used at once; another one waits.
    controller->setInput(QStringLiteral("caf\u00E9"));
    // Both spellings of é count as equal, so nothing has to wait, yet the editor takes over the
    // received form, as the check of the input further down shows.
    ASSERT_TRUE(controller->receiveSelection(QStringLiteral("cafe\u0301")).has_value());
    EXPECT_FALSE(controller->pendingSelection().has_value());
    ASSERT_TRUE(controller->receiveSelection(QStringLiteral("second")).has_value());
    EXPECT_EQ(controller->pendingSelection(), QStringLiteral("second"));
    EXPECT_EQ(controller->input(), QStringLiteral("cafe\u0301"));
    EXPECT_EQ(controller->receiveSelection(QStringLiteral("third")).error(), TextActionError::pendingSelection);
    EXPECT_EQ(controller->pendingSelection(), QStringLiteral("second"));
    // One request each for "first", the respelled word and "second". The refused "third" adds none
    // here.
    EXPECT_EQ(windowRequests, 3);

    controller->usePendingSelection();
    EXPECT_EQ(controller->input(), QStringLiteral("second"));
    EXPECT_FALSE(controller->pendingSelection().has_value());

    EXPECT_EQ(controller->receiveSelection(QString()).error(), TextActionError::empty);
    // This controller counts into the same fixture, so the last check covers its refusal as well
    // as that of the empty text.
    auto off = make(false);
    EXPECT_EQ(off->receiveSelection(QStringLiteral("x")).error(), TextActionError::disabled);
    EXPECT_EQ(windowRequests, 3) << "a refused text asked for the window";
}

TEST_F(TextActionsControllerTest, SwitchingOffClearsTheEditorButKeepsTheChoices) {
    auto controller = make();
    int stateChanges = 0;
    // Set after make() has switched the controller on, so the one change counted at the end is the
    // switching off.
    controller->onStateChanged = [&stateChanges] { ++stateChanges; };
    controller->setTransform(TextTransform::lowercase);
    controller->setInput(QStringLiteral("A"));
    controller->preview();
    // "B" differs from the input "A" and therefore waits. Input, result, waiting text, message and
    // failure are all filled before the switch, so each has something to lose. Parking a text
    // leaves the transform alone, unlike taking it.
    ASSERT_TRUE(controller->receiveSelection(QStringLiteral("B")).has_value());
    controller->setServiceError(QStringLiteral("failed"));
    controller->setEnabled(false);
    EXPECT_TRUE(controller->input().isEmpty());
    // Joined with "or", so a single value left behind fails the check.
    EXPECT_FALSE(controller->output() || controller->pendingSelection() || controller->message() ||
                 controller->serviceError());
    EXPECT_EQ(controller->transform(), TextTransform::lowercase);
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::disabled);
    EXPECT_EQ(stateChanges, 1);
}

} // namespace
} // namespace talvorn
