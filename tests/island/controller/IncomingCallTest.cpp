/*
 * Checks how ringing calls are found in an accessibility tree and acted on, using a fake tree
 * built from small element helpers. A reader turns the windows of watched programs into at most
 * one call, whose id a later press must match after the windows are read again. The watch polls
 * that reader on a fake clock, announces changes through onChange and passes presses on. The tests
 * change the tree between calls, so the order of setWindows, read and press is what each case is
 * about.
 */
#include "TALVORN/island/controller/IncomingCallReader.h"
#include "TALVORN/island/controller/IncomingCallWatch.h"
#include "platform/testing/FakeAccessibilityTree.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using platform::AccessibleElement;
using platform::FakeAccessibilityTree;

const QString faceTime = QStringLiteral("com.apple.FaceTime");
const QString phone = QStringLiteral("com.apple.mobilephone");
const QString banners = QStringLiteral("com.apple.notificationcenterui");

// The handle is what a performed press is recorded under, so buttons in one window need different
// handles. Leaving enabled empty stands for a tree that doesn't tell the state; such a button
// still counts as usable, and only an explicit false rules it out.
AccessibleElement button(quint64 handle, const char* title, std::optional<bool> enabled = std::nullopt) {
    AccessibleElement e;
    e.handle = handle;
    e.role = QStringLiteral("AXButton");
    e.title = QString::fromUtf8(title);
    e.enabled = enabled;
    return e;
}

// Static text carries its words in value, not in title as a button does. It gets no handle, since
// nothing here presses it.
AccessibleElement text(const char* value) {
    AccessibleElement e;
    e.role = QStringLiteral("AXStaticText");
    e.value = QString::fromUtf8(value);
    return e;
}

AccessibleElement group(std::vector<AccessibleElement> children) {
    AccessibleElement e;
    e.role = QStringLiteral("AXGroup");
    e.children = std::move(children);
    return e;
}

// A banner has no buttons as children: its answer and decline are action names on the element
// itself. The program that sent it is told only by the start of the description, so "FaceTime,
// Anna" belongs to FaceTime and "Mail, New message" doesn't.
AccessibleElement banner(const char* description, QStringList actions, std::vector<AccessibleElement> texts = {}) {
    AccessibleElement e;
    e.handle = 70;
    e.subrole = QStringLiteral("AXNotificationCenterBanner");
    e.description = QString::fromUtf8(description);
    e.actionNames = std::move(actions);
    e.identifier = QStringLiteral("banner-1");
    e.children = std::move(texts);
    return e;
}

TEST(IncomingCallAction, ReadsTheControlTitlesAndTheBannersActionNames) {
    struct Case {
        const char* title;
        std::optional<IncomingCallAction> action;
    };
    // Titles match as a whole after trimming and without regard to case, in English and Czech.
    // "reject call" is a decline, yet "reject" alone is nothing, so a match on part of a title
    // would break this table.
    const QList<Case> titles{
        {"  accept \n", IncomingCallAction::answer}, {"ANSWER CALL", IncomingCallAction::answer},
        {"Přijmout hovor", IncomingCallAction::answer}, {"odmítnout", IncomingCallAction::decline},
        {"reject call", IncomingCallAction::decline},  {"reject", std::nullopt},
        {"end", std::nullopt},                          {"", std::nullopt},
    };
    for (const Case& c : titles)
        EXPECT_EQ(incomingCallActionFromTitle(QString::fromUtf8(c.title)), c.action) << c.title;
    // An action name is several lines, of which only the one with the "Name:" prefix counts:
    // "Name:Accept\nTarget:0x0…" gives "Accept". Without the prefix the same word gives nothing.
    EXPECT_EQ(incomingCallActionFromActionName(QStringLiteral("Name:Accept\nTarget:0x0\nSelector:(null)")),
              IncomingCallAction::answer);
    EXPECT_EQ(incomingCallActionFromActionName(QStringLiteral("Name:Decline")), IncomingCallAction::decline);
    EXPECT_EQ(incomingCallActionFromActionName(QStringLiteral("Accept\nTarget:0x0")), std::nullopt);
}

// Each case puts one window in front of a new reader. An empty caller means that no call may be
// recognised; "Incoming call" is the name used when the window has no text fit for a caller.
TEST(IncomingCallReader, RecognisesACallByExactlyOneAnswerAndOneDecline) {
    struct Case {
        const char* what;
        QString program;
        std::vector<AccessibleElement> window;
        std::optional<QString> caller;
        QString bundleID = faceTime;
    };
    // The program's own name is passed over as a caller, so "FaceTime" and "Calls" are skipped and
    // the next text is taken, trimmed. In the deeply nested case the walk gives up before it
    // reaches the answer, leaving a lone decline, which is no call.
    const std::vector<Case> cases{
        {"a FaceTime window", faceTime,
         {group({text("FaceTime"), text("  Anna Nováková  ")}), button(1, "Accept"), button(2, "Decline")},
         QStringLiteral("Anna Nováková")},
        {"a Phone window without a caller text", phone, {button(1, "Answer"), button(2, "Decline")},
         QStringLiteral("Incoming call"), phone},
        {"a GNOME Calls window", QStringLiteral("org.gnome.Calls"),
         {group({text("Calls"), text("+420 601 234 567")}), button(1, "Answer"), button(2, "Decline")},
         QStringLiteral("+420 601 234 567"), QStringLiteral("org.gnome.Calls")},
        {"a Jami window with two accepts", QStringLiteral("net.jami.Jami"),
         {text("Bob"), button(1, "Accept"), button(2, "Accept call"), button(3, "Decline")}, {}},
        {"a sign-in window", faceTime, {text("Sign In to FaceTime"), button(1, "Accept"), button(2, "Decline")}, {}},
        {"two declines", faceTime, {button(1, "Decline"), button(2, "Answer"), button(3, "Decline")}, {}},
        {"a disabled answer", faceTime, {button(1, "Answer", false), button(2, "Decline")}, {}},
        {"only an answer", faceTime, {button(1, "Answer"), text("Anna")}, {}},
        {"a button seven levels down",
         faceTime,
         {group({group({group({group({group({group({button(1, "Answer")})})})})})}), button(2, "Decline")},
         {}},
        {"another program's banner", banners,
         {banner("Mail, New message", {QStringLiteral("Name:Accept\nx"), QStringLiteral("Name:Decline\nx")})}, {}},
        {"a FaceTime banner", banners,
         {banner("FaceTime, Anna", {QStringLiteral("Name:Accept\nx"), QStringLiteral("Name:Decline\nx")},
                 {text("Anna"), text("FaceTime Audio")})},
         QStringLiteral("Anna")},
    };
    for (const Case& c : cases) {
        FakeAccessibilityTree tree;
        tree.setProgram(c.program, {42});
        // The case's elements become children of one root, which is depth 0 of the walk. The
        // nesting case counts its levels from here.
        AccessibleElement window = group(c.window);
        tree.setWindows(42, {window});
        IncomingCallReader reader(tree);
        const std::optional<IncomingCall> call = reader.read();
        // Comparing optionals covers both outcomes in one check: a call with the wrong name fails,
        // and so does a call where none was expected.
        EXPECT_EQ(call ? std::optional(call->name) : std::nullopt, c.caller) << c.what;
        if (call && c.caller) {
            // For the banner this is FaceTime and not the notification program whose window was
            // read, since the field's default in the table is left in place.
            EXPECT_EQ(call->bundleID, c.bundleID) << c.what;
            EXPECT_EQ(reader.read()->id, call->id) << c.what << ": the same call keeps its identity";
        }
    }
}

TEST(IncomingCallReader, PressesOnlyTheControlOfTheCallItReadsAgain) {
    FakeAccessibilityTree tree;
    tree.setProgram(faceTime, {42});
    tree.setWindows(42, {group({text("Anna"), button(1, "Accept"), button(2, "Decline")})});
    // The banner program runs from the start but has no windows yet, so the first read can only
    // find the call in process 42.
    tree.setProgram(banners, {50});
    IncomingCallReader reader(tree);
    const std::optional<IncomingCall> call = reader.read();
    ASSERT_TRUE(call);
    EXPECT_TRUE(reader.press(IncomingCallAction::decline, call->id));
    // A record is process, handle and action: handle 2 is the decline button, pressed through its
    // standard action.
    EXPECT_EQ(tree.performed(),
              (QList<FakeAccessibilityTree::Performed>{{42, 2, QStringLiteral("AXPress")}}));

    // The caller text changed: it is another call now, and nothing is pressed.
    tree.setWindows(42, {group({text("Bob"), button(1, "Accept"), button(2, "Decline")})});
    // The press reads the windows afresh and compares ids. The buttons and handles are the same as
    // before, so only the caller's name tells the two calls apart.
    EXPECT_FALSE(reader.press(IncomingCallAction::answer, call->id));
    EXPECT_EQ(tree.performed().size(), 1);

    tree.setWindows(42, {});
    tree.setWindows(50, {group({banner("FaceTime, Bob", {QStringLiteral("Name:Accept\nx"),
                                                         QStringLiteral("Name:Decline\nx")})})});
    const std::optional<IncomingCall> ringing = reader.read();
    ASSERT_TRUE(ringing);
    EXPECT_EQ(ringing->name, QStringLiteral("Incoming call")) << "the banner carries no caller text";
    EXPECT_TRUE(reader.press(IncomingCallAction::answer, ringing->id));
    // The banner is acted on with the whole action name as the tree gave it, second line included;
    // the parsed word "Accept" is used only to choose it.
    EXPECT_EQ(tree.performed().last(), (FakeAccessibilityTree::Performed{50, 70, QStringLiteral("Name:Accept\nx")}));

    tree.trusted = false;
    EXPECT_FALSE(reader.read()) << "without trust nothing is read";
    platform::AccessibilityTreeUnsupported linux;
    EXPECT_FALSE(IncomingCallReader(linux).read()) << "the desktop's tree answers no watched program";
}

TEST(IncomingCallReader, AWalkStopsAtItsBudgetAndDepth) {
    AccessibleElement root = group({});
    for (int index = 0; index < 30; ++index)
        root.children.push_back(group({text("x")}));
    // The budget is passed by reference and lowered by one for each element taken. With 61
    // elements in the tree and a budget of 10, the walk returns ten and leaves zero.
    int budget = 10;
    EXPECT_EQ(IncomingCallReader::elements(root, 0, budget).size(), 10u);
    EXPECT_EQ(budget, 0);
    int plenty = 1000;
    // The root, 25 of its 30 children and each one's text.
    EXPECT_EQ(IncomingCallReader::elements(root, 0, plenty).size(), 51u);
    // The name is the first part between commas that isn't empty, trimmed, and it must be a known
    // call application: ",Phone" gives "Phone", while "Messages, Anna" gives nothing.
    EXPECT_EQ(IncomingCallReader::appName(QStringLiteral(" FaceTime ,Anna")), QStringLiteral("FaceTime"));
    EXPECT_EQ(IncomingCallReader::appName(QStringLiteral(",Phone")), QStringLiteral("Phone"));
    EXPECT_EQ(IncomingCallReader::appName(QStringLiteral("Messages, Anna")), std::nullopt);
}

// Two kinds of time meet here. The fake clock decides when the next poll is due, while the result
// arrives through the event loop, so each wait must process events as well.
TEST(IncomingCallWatch, PublishesEachCallOnceAndWithdrawsItWhenStopped) {
    FakeAccessibilityTree tree;
    platform::FakeContinuousClock clock;
    tree.setProgram(faceTime, {42});
    tree.setWindows(42, {group({text("Anna"), button(1, "Accept"), button(2, "Decline")})});
    IncomingCallWatch watch(clock, std::make_shared<IncomingCallReader>(tree));
    QList<std::optional<IncomingCall>> changes;
    watch.onChange = [&](const std::optional<IncomingCall>& call) { changes.push_back(call); };

    watch.start();
    watch.start();
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !changes.isEmpty();
        },
        3000))
        << "waited for the first read, made at once";
    EXPECT_EQ(tree.reads, 1) << "a second start starts no second poll";
    // Ringing: read again every 0.75 s; the same call is not announced again.
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            clock.advance(250ms);
            QCoreApplication::processEvents();
            return tree.reads >= 3;
        },
        3000));
    EXPECT_EQ(changes.size(), 1);

    // Set to true beforehand so that the check can tell a callback that said false from one that
    // didn't run. It is read right after perform, so the refusal must come before perform returns.
    bool answered = true;
    watch.perform(IncomingCallAction::answer, QStringLiteral("another"), [&](bool pressed) { answered = pressed; });
    EXPECT_FALSE(answered) << "not the published call";
    watch.stop();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_FALSE(changes.last());
    watch.stop();
    EXPECT_EQ(changes.size(), 2) << "withdrawn once";
    answered = true;
    // The id is the right one this time, so the refusal can come only from the watch having been
    // stopped.
    watch.perform(IncomingCallAction::answer, changes.first()->id, [&](bool pressed) { answered = pressed; });
    EXPECT_FALSE(answered) << "stopped";
    EXPECT_TRUE(tree.performed().isEmpty());
}

} // namespace
} // namespace talvorn
