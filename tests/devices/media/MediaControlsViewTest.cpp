/*
 * Drives the media widgets against a real MediaControlsController whose reader, keys, defaults and
 * clock are fakes. Tests push states in through the controller's deliver or the fake reader's
 * answers, then read back the widgets' texts and visibility. In the other direction, clicks and
 * drags go in at the widgets, and the commands and seeks they cause are read from the fake
 * reader's lists. The fixture switches the controller on before a test body starts, and tests that
 * call play get the now-playing preference switched on first.
 */
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/media/MediaControlsView.h"
#include "TALVORN/devices/media/MediaKeySender.h"
#include "TALVORN/devices/media/NowPlayingArt.h"
#include "TALVORN/devices/media/NowPlayingCard.h"
#include "TALVORN/devices/media/NowPlayingProgress.h"

#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeMediaKeys.h"
#include "tests/devices/media/FakeNowPlaying.h"
#include "tests/devices/media/ManualMediaSchedule.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The card at the width of the Sound page's column, as tall as its wrapped texts need, once the
// switch has slid.
void shoot(QWidget& card, const QString& name) {
    // The height is the larger of the size hint and heightForWidth, because wrapped labels may
    // need more room at 460 pixels than the hint says.
    card.resize(460, std::max(card.sizeHint().height(), card.heightForWidth(460)));
    // The condition is never true, so this spends the full 300 ms with events running and lets
    // animations finish before the picture is taken.
    testing::waitUntil([] { return false; }, 300);
    testing::writeShot(card, name);
}

// Holds one enabled controller and the fakes behind it. Tests reach the controller's reader
// through a raw pointer, so that pointer may be used only while the controller lives.
class MediaViewsTest : public ::testing::Test {
protected:
    MediaViewsTest() {
        auto readerOwned = std::make_unique<testing::FakeNowPlayingReader>();
        // The raw pointer has to be taken before the unique_ptr is moved into the controller,
        // since readerOwned is null afterwards.
        reader = readerOwned.get();
        MediaControlsController::Applications applications;
        // Only "vlc" counts as installed. Any other id gets nullopt, which lets a test show a
        // player without an Open button.
        applications.locate = [](const QString& id) -> std::optional<QString> {
            return id == QStringLiteral("vlc") ? std::optional(id) : std::nullopt;
        };
        applications.icon = [](const QString&) { return QIcon(); };
        // Answers the same name for any id, so a card that asked it about an app that was not
        // located would wrongly read "VLC media player".
        applications.displayName = [](const QString&) { return std::optional(QStringLiteral("VLC media player")); };
        controller = std::make_unique<MediaControlsController>(MediaControlsController::Dependencies{
            defaults, true, nullptr, std::make_unique<MediaKeySender>(keys), std::move(readerOwned), applications,
            clock.schedule()});
        controller->setEnabled(true);
    }

    // Delivers a record as if it had just been read. The record is taken by value, so stamping
    // readAt leaves the caller's copy alone and the caller can change a field and play it again.
    void play(NowPlaying record) {
        // The preference is turned on first because the card has no now-playing section while it
        // is off.
        if (!controller->preferences().showsNowPlaying)
            controller->setShowsNowPlaying(true);
        record.readAt = QDateTime::currentDateTimeUtc();
        controller->deliver(NowPlayingState::playing(record));
    }

    // A full record 100 seconds into a 480 second track. Tests change or clear single fields of
    // their copy to reach the fallbacks.
    static NowPlaying song() {
        NowPlaying record;
        record.bundleID = QStringLiteral("vlc");
        record.title = QStringLiteral("Weightless");
        record.artist = QStringLiteral("Marconi Union");
        record.album = QStringLiteral("Ambient Transmissions");
        record.duration = 480;
        record.elapsed = 100;
        record.isPlaying = true;
        return record;
    }

    platform::FakeDefaults defaults;
    platform::FakeMediaKeys keys;
    testing::ManualMediaSchedule clock;
    testing::FakeNowPlayingReader* reader = nullptr;
    // Declared last, so it is destroyed first, while the fakes it was built with still exist.
    std::unique_ptr<MediaControlsController> controller;
};

TEST_F(MediaViewsTest, TheCardShowsEachStateAndCountsAsAViewerWhileOnScreen) {
    auto card = std::make_unique<MediaControlsView>(*controller);
    EXPECT_EQ(controller->viewers(), 0);
    card->show();
    EXPECT_EQ(controller->viewers(), 1);
    EXPECT_TRUE(card->statusText().isEmpty()) << "no now-playing section while the switch is off";

    // Turning the preference on with a card already on screen must start one read at once. Until
    // that read is answered the card shows the waiting text.
    controller->setShowsNowPlaying(true);
    EXPECT_EQ(card->statusText(), QStringLiteral("Reading Now Playing…"));
    ASSERT_EQ(reader->reads.size(), 1) << "the card on screen starts the reading";
    reader->answerRead(NowPlayingState::nothingPlaying());
    EXPECT_EQ(card->statusText(), QStringLiteral("Nothing is playing."));
    shoot(*card, QStringLiteral("media-card-nothing"));

    controller->deliver(NowPlayingState::unavailable(NowPlayingState::noAnswerMessage));
    EXPECT_TRUE(card->statusText().contains(NowPlayingState::noAnswerMessage));
    shoot(*card, QStringLiteral("media-card-unavailable"));

    play(song());
    EXPECT_EQ(card->titleText(), QStringLiteral("Weightless"));
    EXPECT_EQ(card->artistLine(), QStringLiteral("Marconi Union · Ambient Transmissions"));
    EXPECT_EQ(card->sourceText(), QStringLiteral("Playing in VLC media player"));
    // The same button pointer is checked again after the next record, so the card has to hide the
    // button rather than delete it.
    auto* open = card->findChild<QAbstractButton*>(QStringLiteral("openPlayingApp"));
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->isVisibleTo(card.get()));
    EXPECT_EQ(open->text(), QStringLiteral("Open VLC media player"));
    shoot(*card, QStringLiteral("media-card-playing"));

    // Has no title, artist, duration or elapsed time, and isPlaying is not set, so one record
    // checks the title fallback, the album standing alone without a separator, the hidden slider
    // and the "Paused:" prefix.
    NowPlaying paused;
    paused.bundleID = QStringLiteral("org.example.Unlisted");
    paused.album = QStringLiteral("Only the album");
    play(paused);
    EXPECT_EQ(card->titleText(), QStringLiteral("Unknown Title"));
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("nowPlayingTitle"))->accessibleName(),
              QStringLiteral("Paused: Unknown Title"));
    EXPECT_EQ(card->artistLine(), QStringLiteral("Only the album"));
    // The raw id appears although displayName would answer "VLC media player", because locate did
    // not find this application.
    EXPECT_EQ(card->sourceText(), QStringLiteral("Playing in org.example.Unlisted"));
    EXPECT_FALSE(open->isVisibleTo(card.get())) << "no installed application, no Open button";
    EXPECT_FALSE(card->findChild<QSlider*>(QStringLiteral("nowPlayingPosition"))->isVisibleTo(card.get()));
    shoot(*card, QStringLiteral("media-card-paused"));

    card->hide();
    EXPECT_EQ(controller->viewers(), 0);
    // Shown again so that it is destroyed while visible: destruction has to give the viewer back
    // just as hiding does, or the count would stay at 1.
    card->show();
    card.reset();
    EXPECT_EQ(controller->viewers(), 0);
}

TEST_F(MediaViewsTest, PlayerTextIsShownAsPlainTextNeverAsMarkup) {
    MediaControlsView card(*controller);
    card.show();
    NowPlaying record = song();
    // A QLabel left at its default AutoText format would take this string for rich text. The label
    // must keep the raw characters, starting with the tag.
    record.artist = QStringLiteral("<img src=\"file:///etc/passwd\"><b>Bold</b>");
    play(record);
    auto* artist = card.findChild<QLabel*>(QStringLiteral("nowPlayingArtist"));
    ASSERT_TRUE(artist);
    EXPECT_EQ(artist->textFormat(), Qt::PlainText);
    EXPECT_TRUE(artist->text().startsWith(QStringLiteral("<img src=")));
    // Checks all the card's labels, so one added later without the plain text format fails here
    // too, and the message gives its object name.
    for (QLabel* label : card.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

TEST_F(MediaViewsTest, TheButtonsSendCommandsAndTheKeyNoticeOffersAccess) {
    MediaControlsView card(*controller);
    card.resize(460, 400);
    card.show();
    auto* next = card.findChild<QAbstractButton*>(QStringLiteral("media-next"));
    ASSERT_TRUE(next);
    next->click();
    ASSERT_EQ(reader->sends.size(), 1);
    EXPECT_EQ(reader->sends.first().first, MediaCommand::next);
    // Access is taken away after the command went to the reader but before the answer. The
    // noPlayer answer then sends the controller to the media key, which it may not press, and that
    // brings up the notice.
    keys.access = false;
    reader->answerSend(MediaCommandResult::noPlayer);
    auto* allow = card.findChild<QAbstractButton*>(QStringLiteral("allowMediaKeys"));
    ASSERT_TRUE(allow);
    EXPECT_TRUE(allow->isVisibleTo(&card));
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("mediaMessage"))->text(), MediaControlsController::keyAccessMessage);
    shoot(card, QStringLiteral("media-card-key-access"));
    // Access is back before the click, so the click finds it granted and the notice goes away.
    keys.access = true;
    allow->click();
    EXPECT_FALSE(allow->isVisibleTo(&card));

    // Pressing the slider without moving it sends no seek.
    play(song());
    auto* slider = card.findChild<QSlider*>(QStringLiteral("nowPlayingPosition"));
    ASSERT_TRUE(slider && slider->isVisibleTo(&card));
    slider->setSliderDown(true);
    slider->setSliderDown(false);
    EXPECT_TRUE(reader->seeks.isEmpty());
    slider->setSliderDown(true);
    // Moved while the slider is held down, as in a drag, so the seek is sent at release. Position
    // 1200 becomes 120 seconds: the slider counts tenths of a second, which puts the end of this
    // 480 second track at 4800.
    slider->setSliderPosition(1200);
    slider->setSliderDown(false);
    ASSERT_EQ(reader->seeks.size(), 1);
    EXPECT_DOUBLE_EQ(reader->seeks.first().first, 120);
}

TEST_F(MediaViewsTest, TheProgressBarWritesEachTimeAndSeeksWhereTheDragEnds) {
    // The bar hides itself when there is no duration, so it needs a visible parent for isVisible
    // to tell its own state. The row also owns the bar and deletes it.
    QWidget row;
    auto* progressOwned = new NowPlayingProgress(*controller, Qt::magenta, false, &row);
    NowPlayingProgress& progress = *progressOwned;
    row.resize(300, 20);
    progress.resize(300, 20);
    row.show();
    EXPECT_FALSE(progress.isVisible()) << "nothing without a duration";
    NowPlaying record = song();
    record.duration = 3700;
    // Paused, so the written times can be compared exactly. At 100 of 3700 seconds, 1:40 has
    // passed and 3600 seconds remain, which brings in the hours field: -1:00:00.
    record.isPlaying = false;
    play(record);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.elapsedText(), QStringLiteral("1:40"));
    EXPECT_EQ(progress.remainingText(), QStringLiteral("-1:00:00"));
    // A missing elapsed time counts as zero, so the whole 200 seconds remain, written -3:20.
    record.elapsed.reset();
    record.duration = 200;
    play(record);
    EXPECT_EQ(progress.elapsedText(), QStringLiteral("0:00"));
    EXPECT_EQ(progress.remainingText(), QStringLiteral("-3:20"));

    // Both drags end outside the 300 pixel bar. Release at -40 is held to the start and seeks to
    // 0; release at 400 is held to the end and seeks to 200, the full duration. Two seeks in all
    // show that the press and the move sent none of their own.
    QTest::mousePress(&progress, Qt::LeftButton, {}, QPoint(60, 10));
    QTest::mouseMove(&progress, QPoint(-40, 10));
    QTest::mouseRelease(&progress, Qt::LeftButton, {}, QPoint(-40, 10));
    QTest::mousePress(&progress, Qt::LeftButton, {}, QPoint(200, 10));
    QTest::mouseRelease(&progress, Qt::LeftButton, {}, QPoint(400, 10));
    ASSERT_EQ(reader->seeks.size(), 2);
    EXPECT_DOUBLE_EQ(reader->seeks[0].first, 0);
    EXPECT_DOUBLE_EQ(reader->seeks[1].first, 200);
    EXPECT_FALSE(progress.scrubbing());
}

TEST_F(MediaViewsTest, ThePanelCardShowsOnlyWhatPlaysAndTheArtFallsBack) {
    QWidget panel;
    auto* column = new QVBoxLayout(&panel);
    auto* card = new NowPlayingCard(*controller);
    // The layout hands the card to the panel, which deletes it.
    column->addWidget(card);
    panel.resize(360, 80);
    panel.show();
    // The card counts as a viewer as soon as the panel is on screen, even with nothing to show
    // yet.
    EXPECT_EQ(controller->viewers(), 1);
    EXPECT_FALSE(NowPlayingCard::shows(*controller));
    NowPlaying record = song();
    record.appName = QStringLiteral("VLC");
    record.album.reset();
    play(record);
    EXPECT_TRUE(NowPlayingCard::shows(*controller));
    EXPECT_EQ(card->titleText(), QStringLiteral("Weightless"));
    EXPECT_EQ(card->subtitleText(), QStringLiteral("Marconi Union · VLC"));
    testing::writeShot(panel, QStringLiteral("panel-now-playing"));
    // With artist and app name both gone the subtitle is empty. The bundle id is not used in their
    // place, unlike in the larger card's source line.
    record.artist.reset();
    record.appName.reset();
    record.title.reset();
    record.bundleID = QStringLiteral("org.example.Unlisted");
    play(record);
    EXPECT_EQ(card->titleText(), QStringLiteral("Unknown Title"));
    EXPECT_TRUE(card->subtitleText().isEmpty());

    // The record brings no artwork and the fixture's icon lookup returns a null icon, which leaves
    // the placeholder.
    NowPlayingArt art(*controller, 64, 12);
    EXPECT_EQ(art.content(), NowPlayingArt::Content::placeholder);
    controller->deliver(NowPlayingState::nothingPlaying());
    EXPECT_FALSE(NowPlayingCard::shows(*controller));
    controller->setEnabled(false);
    EXPECT_FALSE(NowPlayingCard::shows(*controller));
}

} // namespace
} // namespace talvorn
