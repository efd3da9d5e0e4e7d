/*
 * Checks the text services that other programs can call by a word, each taking a text and giving
 * back a replacement, nothing, or an error. A request goes through TextActionServices to the
 * controller, which keeps the failure to show, the editor's text and a text that waits. The tests
 * read the outcome together with these side effects: the clipboard, the stored failure and the
 * number of times the window was asked for.
 */
#include "TALVORN/launcher/textactions/TextActionServices.h"

#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Members are built from the top down, and the controller needs the defaults while the services
// need the controller and the clipboard, so this order must stay.
struct Services {
    platform::FakeDefaults defaults;
    platform::FakePasteboard clipboard;
    TextActionsController controller{TextActionsController::Dependencies{defaults, [](const QUrl&) { return true; }}};
    TextActionServices services{controller, &clipboard};
    int windowRequests = 0;

    // The window callback is set before the controller is switched on, so no request goes
    // uncounted.
    explicit Services(bool enabled = true) {
        controller.onRequestWindow = [this] { ++windowRequests; };
        controller.setEnabled(enabled);
    }
};

TEST(TextActionServicesTest, TheSixEntriesAndTheirOrder) {
    QStringList words;
    for (const TextServiceEntry& entry : textServiceEntries())
        words.append(QLatin1String(entry.word));
    EXPECT_EQ(words, (QStringList{"uppercase", "lowercase", "cleanWhitespace", "joinLines", "copy", "edit"}));
    // The entry is checked for null first because the next lines read through the pointer. An
    // unknown word gives null.
    ASSERT_NE(textServiceEntry(QStringLiteral("copy")), nullptr);
    EXPECT_STREQ(textServiceEntry(QStringLiteral("copy"))->title, "Copy as Plain Text with TALVORN");
    EXPECT_FALSE(textServiceEntry(QStringLiteral("copy"))->replacesSelection);
    EXPECT_TRUE(textServiceEntry(QStringLiteral("joinLines"))->replacesSelection);
    EXPECT_EQ(textServiceEntry(QStringLiteral("Uppercase")), nullptr) << "words are compared exactly";
}

TEST(TextActionServicesTest, RequestsAndTheirFailures) {
    // The expected value has three forms: an error, a text that replaces the selection, or success
    // with an empty optional when nothing is to be replaced.
    struct Case {
        const char* name;
        bool enabled;
        std::optional<QString> word;
        std::optional<QString> text;
        std::expected<std::optional<QString>, TextActionError> expected;
    };
    // 300000 one-byte letters are well over the input limit of 262144 bytes.
    const QString large(300000, QLatin1Char('a'));
    const QList<Case> cases{
        {"uppercase in place", true, "uppercase", "hello", std::optional<QString>("HELLO")},
        {"join lines in place", true, "joinLines", "a\nb", std::optional<QString>("a b")},
        {"a transform that is no service", true, "sortLines", "b\na", std::unexpected(TextActionError::unavailable)},
        {"plain is no service either", true, "plain", "x", std::unexpected(TextActionError::unavailable)},
        {"no word", true, std::nullopt, "x", std::unexpected(TextActionError::unavailable)},
        {"no text at all", true, "lowercase", std::nullopt, std::unexpected(TextActionError::unavailable)},
        {"an empty text", true, "lowercase", "", std::unexpected(TextActionError::empty)},
        {"a copy too large", true, "copy", large, std::unexpected(TextActionError::tooLarge)},
        {"Text Actions off", false, "uppercase", "hello", std::unexpected(TextActionError::disabled)},
    };
    for (const Case& c : cases) {
        // A new set for every case starts with no failure and a count of zero, so the checks below
        // see this request alone.
        Services s(c.enabled);
        (void)s.clipboard.write(platform::Pasteboard::plainTextItem(QStringLiteral("before")));
        const auto outcome = s.services.processText(c.word, c.text);
        EXPECT_EQ(outcome, c.expected) << c.name;
        if (outcome) {
            EXPECT_FALSE(s.controller.serviceError().has_value()) << c.name;
            EXPECT_EQ(s.windowRequests, 0) << c.name;
        } else {
            // Shown in the window, which comes forward; the clipboard is as it was.
            EXPECT_EQ(s.controller.serviceError(), errorMessage(outcome.error())) << c.name;
            EXPECT_EQ(s.windowRequests, 1) << c.name;
            EXPECT_EQ(s.clipboard.string(), QStringLiteral("before")) << c.name;
        }
    }
}

TEST(TextActionServicesTest, CopyWritesPlainTextEditWaitsAndASuccessClearsTheFailure) {
    Services s;
    // This failure is made on purpose, so that the copy below has something to clear.
    EXPECT_FALSE(s.services.processText(QStringLiteral("lowercase"), QString()).has_value());
    ASSERT_TRUE(s.controller.serviceError().has_value());
    const auto copied = s.services.processText(QStringLiteral("copy"), QStringLiteral("Plain words"));
    ASSERT_TRUE(copied.has_value());
    // The outer value says that the request succeeded, the inner one whether there is text to put
    // in place of the selection.
    EXPECT_FALSE(copied->has_value()) << "a copy replaces nothing";
    EXPECT_EQ(s.clipboard.string(), QStringLiteral("Plain words"));
    EXPECT_FALSE(s.controller.serviceError().has_value()) << "the success cleared the failure shown";

    // The editor is empty, so "first" goes straight in. "second" differs from it and has to wait,
    // and "third" is refused because the one waiting place is taken.
    ASSERT_TRUE(s.services.processText(QStringLiteral("edit"), QStringLiteral("first")).has_value());
    EXPECT_EQ(s.controller.input(), QStringLiteral("first"));
    ASSERT_TRUE(s.services.processText(QStringLiteral("edit"), QStringLiteral("second")).has_value());
    EXPECT_EQ(s.controller.pendingSelection(), QStringLiteral("second"));
    // Read after the two accepted texts, so that the rise checked below comes from the refused
    // one.
    const int before = s.windowRequests;
    // The extra brackets around the expected value keep the comma between the template arguments
    // from splitting the macro's arguments.
    EXPECT_EQ(s.services.processText(QStringLiteral("edit"), QStringLiteral("third")),
              (std::expected<std::optional<QString>, TextActionError>(std::unexpected(TextActionError::pendingSelection))));
    EXPECT_EQ(s.controller.pendingSelection(), QStringLiteral("second")) << "the waiting text stays";
    EXPECT_GT(s.windowRequests, before);
}

} // namespace
} // namespace talvorn
