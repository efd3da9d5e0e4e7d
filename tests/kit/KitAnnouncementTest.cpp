#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "tests/kit/AccessibleEvents.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace talvorn;

namespace {

struct KitAnnouncementTest : ::testing::Test {
    QWidget window;
    QWidget* page = new QWidget(&window);
    talvorn::testing::AccessibleEvents heard;
    // What a reader would say on each of the notification's showing events: its name at that moment.
    QStringList said;

    void SetUp() override {
        KitAccessibleEvents::setListener([this](QAccessibleEvent& event) {
            heard.events.push_back({event.type(), event.object(), event.child(), false, false, false});
            QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(event.object());
            if (event.type() == QAccessible::ObjectShow && notification && notification->role() == QAccessible::Notification)
                said.append(notification->text(QAccessible::Name));
        });
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QStringList told() const { return said; }
};

// A page's message line, a KitText or a QLabel alike: shown with the message and told once while it
// shows, hidden without one.
TEST_F(KitAnnouncementTest, aPagesMessageLineShowsItsMessageAndTellsItOnce) {
    auto* text = new KitText(QString(), QFont(), KitSystemColors::label(), page);
    auto* label = new QLabel(page);
    const auto check = [&](auto& line, const QString& message) {
        said.clear();
        KitAnnouncement::showMessage(line, message);
        KitAnnouncement::showMessage(line, message);
        EXPECT_TRUE(line.isVisible());
        EXPECT_EQ(line.text(), message);
        EXPECT_EQ(told(), QStringList{message}) << "told once while it shows";
        KitAnnouncement::showMessage(line, std::nullopt);
        EXPECT_FALSE(line.isVisible());
        EXPECT_TRUE(line.text().isEmpty());
    };
    check(*text, QStringLiteral("The note couldn't be saved."));
    check(*label, QStringLiteral("The wallpaper couldn't be set."));
}

// The two promises in one: a page refreshed with the result it shows tells it no more, and the user
// asking again (a retry failing the same way while the line still shows it) hears it again.
TEST_F(KitAnnouncementTest, aRefreshTellsNothingMoreAndARetryWithTheSameWordsIsToldAgain) {
    auto* line = new QLabel(page);
    const QString failed = QStringLiteral("“Ideas” couldn't be moved to the Trash.");
    KitAnnouncement::showMessage(*line, failed, KitAnnouncement::Showing::anew);
    KitAnnouncement::showMessage(*line, failed);
    EXPECT_EQ(told(), QStringList{failed}) << "a refresh of the same showing";
    KitAnnouncement::showMessage(*line, failed, KitAnnouncement::Showing::anew);
    EXPECT_EQ(told(), (QStringList{failed, failed})) << "a retry is a new showing";
}

TEST_F(KitAnnouncementTest, aResultIsToldAsAShownNotificationNamedByItOnceWhenItAppears) {
    KitAnnouncement copy;
    copy.tell(page, QStringLiteral("Copy failed. Try again."));
    EXPECT_EQ(told(), QStringList{QStringLiteral("Copy failed. Try again.")});
    QWidget* notification = KitAnnouncement::announcer(&window);
    ASSERT_NE(notification, nullptr);
    EXPECT_TRUE(heard.has(QAccessible::NameChanged, notification)) << "the name is told before the notification shows";
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(notification);
    EXPECT_FALSE(read->state().invisible) << "a reader ignores a notification it is told is hidden";
    EXPECT_FALSE(read->state().focusable);
    EXPECT_FALSE(notification->isVisible()) << "nothing is drawn for it";

    // A view refreshed with the same result says nothing more; a new result is told with the same
    // notification.
    copy.tell(page, QStringLiteral("Copy failed. Try again."));
    copy.tell(page, QStringLiteral("Task ID copied."));
    EXPECT_EQ(told(), (QStringList{QStringLiteral("Copy failed. Try again."), QStringLiteral("Task ID copied.")}));
    EXPECT_EQ(window.findChildren<QWidget*>(notification->objectName()).size(), 1);
}

TEST_F(KitAnnouncementTest, theSameResultComingBackAfterItWentIsToldAgain) {
    KitAnnouncement copy;
    copy.tell(page, QStringLiteral("Task ID copied."));
    copy.tell(page, std::nullopt);
    copy.tell(page, QString());
    copy.tell(page, QStringLiteral("Task ID copied."));
    EXPECT_EQ(told(), (QStringList{QStringLiteral("Task ID copied."), QStringLiteral("Task ID copied.")}));
}

TEST_F(KitAnnouncementTest, aStatusStripIsToldAsItShowsOnceHoweverOftenThePageMakesItAnew) {
    auto* layout = new QVBoxLayout(page);
    page->show();
    const QString failed = QStringLiteral("The archive could not be written: the disk is full.");
    const auto strip = [&](const QString& text) {
        auto* made = new DSStatusStrip(DSStatusStrip::Tone::critical, text);
        layout->addWidget(made);
        made->show();
        return made;
    };
    DSStatusStrip* shown = strip(failed);
    EXPECT_EQ(told(), QStringList{failed});
    // A refresh: the page drops its strip and makes the same one again.
    delete shown;
    shown = strip(failed);
    QTest::qWait(KitAnnouncement::settleMilliseconds + 200);
    EXPECT_EQ(told(), QStringList{failed}) << "the same notice made anew is not told again";
    DSStatusStrip* done = strip(QStringLiteral("Archive created."));
    EXPECT_EQ(told(), (QStringList{failed, QStringLiteral("Archive created.")}));

    // Gone for longer than the settling, the failure that comes back (a retry failing the same way) is
    // told again.
    delete shown;
    delete done;
    QTest::qWait(KitAnnouncement::settleMilliseconds + 200);
    strip(failed);
    EXPECT_EQ(told(), (QStringList{failed, QStringLiteral("Archive created."), failed}));
}

TEST_F(KitAnnouncementTest, nothingIsToldFromAWindowNobodySees) {
    QWidget hidden;
    auto* inside = new QWidget(&hidden);
    KitAnnouncement::announce(inside, QStringLiteral("Archive created."));
    KitAnnouncement::announce(nullptr, QStringLiteral("Archive created."));
    EXPECT_TRUE(told().isEmpty());
    EXPECT_EQ(KitAnnouncement::announcer(&hidden), nullptr);
}

} // namespace
