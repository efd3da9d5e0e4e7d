/*
 * Checks the plain values behind the island: how saved options become behaviour, how inputs become
 * an ordered list of activities, and how texts, rectangles and drop tiles are worked out. No
 * window, event loop or controller takes part; each case fills a struct, calls one function and
 * compares the whole result. Lists are compared with their order, because the order decides what
 * comes first and which tiles are cut off. Many saved settings are optional, so the cases keep
 * "never saved" apart from a saved false or a saved empty list. Several tests change one struct
 * step by step, so a line may depend on fields set above it.
 */
#include "TALVORN/island/controller/IslandBehavior.h"
#include "TALVORN/island/controller/IslandGeometry.h"
#include "TALVORN/island/controller/IslandInputs.h"
#include "TALVORN/island/controller/NotchDropTiles.h"
#include "TALVORN/vocabulary/ElapsedTime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace talvorn {
namespace {

using K = IslandActivityKind;
using Presence = IslandNotchOptions::Presence;

// Keeps order and duplicates, so comparing its result also checks the sequence of the activities,
// not just which ones are present.
QList<K> kindsOf(const QList<IslandActivity>& activities) {
    QList<K> kinds;
    for (const IslandActivity& activity : activities)
        kinds.push_back(activity.kind);
    return kinds;
}

TEST(IslandBehavior, NeverSavedOptionsTakeTheIslandsDefaults) {
    const IslandBehavior behavior = IslandBehavior::from(IslandNotchOptions{});
    EXPECT_FALSE(behavior.opensOnHover);
    EXPECT_TRUE(behavior.showsActivities);
    EXPECT_TRUE(behavior.showsNotices);
    EXPECT_TRUE(behavior.hidesInFullScreen);
    EXPECT_TRUE(behavior.showsLevels);
    EXPECT_TRUE(behavior.showsDisks);
    // One joined expectation for every flag that must start off: a failure says that some flag is
    // on, but not which one.
    EXPECT_FALSE(behavior.haptics || behavior.calendar || behavior.mirror || behavior.replacesNotifications ||
                 behavior.replacesIndicator || behavior.showsFocus || behavior.showsNetwork ||
                 behavior.trashesDiskImages || behavior.showsNotifications || behavior.showsCalls ||
                 behavior.hidesBanners || behavior.showsOnLockScreen || behavior.offersScreenshots ||
                 behavior.showsDownloads || behavior.glass);
    EXPECT_TRUE(behavior.hiddenActivities.empty());
    EXPECT_TRUE(behavior.shortcuts.isEmpty());
    // The order lists calendar and mirror although both features are off by default. Order and
    // visibility are separate; visibleTabs() leaves out the tabs whose feature is off.
    EXPECT_EQ(behavior.tabOrder, (QList<IslandTab>{IslandTab::now, IslandTab::shelf, IslandTab::clipboard,
                                                    IslandTab::calendar, IslandTab::mirror}));
    EXPECT_TRUE(behavior.hiddenTabs.empty());
    EXPECT_DOUBLE_EQ(behavior.hoverDelay, 0.18);
}

TEST(IslandBehavior, PresenceHapticsCallsShortcutsAndDelaysDecodeAsTheNotchSettingsStoreThem) {
    IslandNotchOptions options;
    // Of the two presences tried here, only changes turns running activities off. With hover they
    // stay on and the island also opens under the pointer.
    options.presence = Presence::changes;
    EXPECT_FALSE(IslandBehavior::from(options).showsActivities);
    options.presence = Presence::hover;
    EXPECT_TRUE(IslandBehavior::from(options).opensOnHover);
    EXPECT_TRUE(IslandBehavior::from(options).showsActivities);

    // Starting from fresh options keeps the presence set above from affecting the haptics checks.
    options = {};
    // A saved hapticFeedback wins over notchHaptics, even when it is false. Only once it is reset
    // to unset does notchHaptics decide.
    options.hapticFeedback = false;
    options.notchHaptics = true;
    EXPECT_FALSE(IslandBehavior::from(options).haptics);
    options.hapticFeedback.reset();
    EXPECT_TRUE(IslandBehavior::from(options).haptics);

    options = {};
    options.calls = true;
    EXPECT_TRUE(IslandBehavior::from(options).showsCalls);
    // The calls option is still true here, so this shows that hiding the call activity overrides
    // it. The unknown name is dropped and the repeated one collapses in the set.
    options.hiddenActivities = QStringList{QStringLiteral("call"), QStringLiteral("nothing"), QStringLiteral("call")};
    EXPECT_FALSE(IslandBehavior::from(options).showsCalls);
    EXPECT_EQ(IslandBehavior::from(options).hiddenActivities, std::set<K>{K::call});

    // Six shortcuts are saved and the first four survive in their order; the rest are cut without
    // an error.
    options.shortcuts = QStringList{"a", "b", "c", "d", "e", "f"};
    EXPECT_EQ(IslandBehavior::from(options).shortcuts, (QStringList{"a", "b", "c", "d"}));

    // The delay is clamped to 0 to 1.5: -1 becomes 0, 3 becomes 1.5 and 0.4 passes unchanged. The
    // first element spells out std::pair because the bare braces after it take their type from it.
    for (const auto& [saved, expected] : {std::pair{-1.0, 0.0}, {3.0, 1.5}, {0.4, 0.4}}) {
        options.hoverDelay = saved;
        EXPECT_DOUBLE_EQ(IslandBehavior::from(options).hoverDelay, expected) << saved;
    }
}

TEST(IslandBehavior, TabOrderIsCompletedAndNowCanNeverBeHidden) {
    IslandNotchOptions options;
    // The unknown "sofa" is dropped, mirror and now keep their saved order, and the missing tabs
    // follow in the default order: shelf, clipboard, calendar.
    options.tabOrder = QStringList{QStringLiteral("mirror"), QStringLiteral("sofa"), QStringLiteral("now")};
    options.hiddenTabs = QStringList{QStringLiteral("now"), QStringLiteral("calendar")};
    const IslandBehavior behavior = IslandBehavior::from(options);
    EXPECT_EQ(behavior.tabOrder, (QList<IslandTab>{IslandTab::mirror, IslandTab::now, IslandTab::shelf,
                                                    IslandTab::clipboard, IslandTab::calendar}));
    EXPECT_EQ(behavior.hiddenTabs, std::set<IslandTab>{IslandTab::calendar});

    // Nothing is hidden here, yet calendar is missing from the visible tabs because its option is
    // off, while mirror shows because it is on.
    options = {};
    options.mirror = true;
    EXPECT_EQ(IslandBehavior::from(options).visibleTabs(),
              (QList<IslandTab>{IslandTab::now, IslandTab::shelf, IslandTab::clipboard, IslandTab::mirror}));
}

TEST(IslandInputs, ActivitiesFollowTheFixedOrderAndTheirTexts) {
    IslandInputs inputs;
    inputs.callName = QStringLiteral("Zoom");
    inputs.callSeconds = 75;
    // Muting during a call adds no second activity. It changes the call's symbol, adds to its
    // title and marks it paused.
    inputs.microphoneMuted = true;
    QList<IslandActivity> activities = inputs.activities();
    ASSERT_EQ(activities.size(), 1);
    EXPECT_EQ(activities[0].kind, K::call);
    EXPECT_EQ(activities[0].symbol, QStringLiteral("mic.slash.fill"));
    EXPECT_EQ(activities[0].title, QStringLiteral("In a call · Zoom · muted"));
    EXPECT_EQ(activities[0].shortText, QStringLiteral("1:15"));
    EXPECT_TRUE(activities[0].paused);
    // The mute flag is still set. Without a call to carry it, it becomes a microphone activity of
    // its own.
    inputs.callName.reset();
    EXPECT_EQ(kindsOf(inputs.activities()), QList<K>{K::microphone});

    struct MeetingCase {
        int minutes;
        const char* titleEnd;
        const char* shortText;
    };
    // A meeting that has already begun, at -3 minutes, reads the same as one at 0, so no negative
    // time is shown.
    for (const MeetingCase& meeting : {MeetingCase{0, " now", "Now"}, {12, " in 12 min", "12m"}, {-3, " now", "Now"}}) {
        IslandInputs soon;
        soon.meeting = IslandMeeting{QStringLiteral("Stand-up"), meeting.minutes};
        const IslandActivity activity = soon.activities().at(0);
        EXPECT_EQ(activity.title, QStringLiteral("Stand-up") + QLatin1String(meeting.titleEnd)) << meeting.minutes;
        EXPECT_EQ(activity.shortText, QLatin1String(meeting.shortText)) << meeting.minutes;
    }

    IslandInputs downloads;
    downloads.download = IslandDownload{QStringLiteral("debian.iso"), QStringLiteral("40%"), 1};
    EXPECT_EQ(downloads.activities().at(0).title, QStringLiteral("Downloading debian.iso"));
    // One download is titled by its file name; with more, the count takes the name's place
    // although the name is still set.
    downloads.download->count = 3;
    EXPECT_EQ(downloads.activities().at(0).title, QStringLiteral("Downloading 3 files"));

    IslandInputs all;
    // 3725 seconds are 3600 + 2 × 60 + 5, hence 1:02:05 below, with minutes and seconds padded
    // once there are hours.
    all.recordingSeconds = 3725;
    all.sequence = IslandSequencePosition{2, 5};
    all.nowPlaying = QStringLiteral("Song");
    all.dimming = true;
    all.awakeSessions = 1;
    all.profileName = QStringLiteral("Work");
    // Dimming was set before awake and profile but comes after them: the order is fixed by kind,
    // not by when a field was filled. The indexes used below rely on it.
    EXPECT_EQ(kindsOf(all.activities()), (QList<K>{K::recording, K::sequence, K::nowPlaying, K::awake, K::profile,
                                                    K::dimming}));
    EXPECT_EQ(all.activities().at(0).shortText, QStringLiteral("1:02:05"));
    EXPECT_EQ(all.activities().at(1).title, QStringLiteral("Paste Sequence · item 2 of 5"));
    EXPECT_EQ(all.activities().at(4).title, QStringLiteral("Profile “Work” is running"));
    // Pausing moves the song from third place to the very end, behind dimming, so that it no
    // longer stands ahead of things still running.
    all.nowPlayingPaused = true;
    EXPECT_EQ(kindsOf(all.activities()).last(), K::nowPlaying);
    EXPECT_TRUE(all.activities().last().paused);
}

TEST(IslandInputs, ArrangingHidesAndPrefersAndTheFirstNewOneIsFound) {
    IslandInputs inputs;
    inputs.recordingSeconds = 1;
    inputs.callName = QStringLiteral("Zoom");
    inputs.timer = IslandTimer{QStringLiteral("Tea"), QStringLiteral("3:00"), false};
    const QList<IslandActivity> list = inputs.activities();
    // The preferred kind moves to the front and the others keep their order. Hidden kinds are
    // removed, and a preferred kind that isn't in the list, such as camera below, changes nothing.
    EXPECT_EQ(kindsOf(arrangeActivities(list, {}, K::timer)), (QList<K>{K::timer, K::recording, K::call}));
    EXPECT_EQ(kindsOf(arrangeActivities(list, {K::recording}, K::timer)), (QList<K>{K::timer, K::call}));
    EXPECT_EQ(kindsOf(arrangeActivities(list, {}, K::camera)), (QList<K>{K::recording, K::call, K::timer}));

    // The earlier list comes first, the current one second. Against a list with only the
    // recording, both call and timer are new, and the call is returned because it stands first.
    EXPECT_EQ(firstNewActivity(list.mid(0, 1), list.mid(0, 1)), std::nullopt);
    EXPECT_EQ(firstNewActivity(list.mid(0, 1), list)->kind, K::call);
}

TEST(IslandText, ElapsedTimeAndFirstWordLabels) {
    // Fractions are cut off, not rounded, so 59.9 stays 0:59. Hours appear from exactly 3600
    // seconds, and negative or NaN input reads 0:00.
    for (const auto& [seconds, text] :
         {std::pair{-5.0, "0:00"}, {59.9, "0:59"}, {75.0, "1:15"}, {3599.0, "59:59"}, {3600.0, "1:00:00"},
          {3725.0, "1:02:05"}, {std::nan(""), "0:00"}})
        EXPECT_EQ(formatElapsedTime(seconds), QLatin1String(text)) << seconds;

    // A label holds ten characters. The eleven-letter word is cut to nine plus the ellipsis, while
    // the ten-letter word below fits whole.
    EXPECT_EQ(firstWordLabel(QStringLiteral("Abcdefghijk rest")), QStringLiteral("Abcdefghi…"));
    EXPECT_EQ(firstWordLabel(QStringLiteral("Abcdefghij rest")), QStringLiteral("Abcdefghij"));
    EXPECT_EQ(firstWordLabel(QString()), QString());
    // A text of spaces alone has no first word and comes back unchanged, not emptied.
    EXPECT_EQ(firstWordLabel(QStringLiteral("   ")), QStringLiteral("   "));
}

TEST(IslandGeometry, RectsPortFromTheNotchedAndTheNotchlessScreen) {
    // In these rectangles y grows upwards: the notch starts at 950, is 32 tall and so ends at 982,
    // the top of the screen.
    const QRectF screen(0, 0, 1512, 982);
    IslandGeometry notched{screen, QRectF(656, 950, 200, 32), 32};
    // The island is centred on the notch at x 756, so 300 wide it ends at 906. The bubble starts 6
    // further right, at the notch's height.
    EXPECT_EQ(notched.bubbleFrame(300), QRectF(912, 950, 40, 32));
    const IslandGeometry plain{screen, std::nullopt, 24};
    // Without a notch a virtual one 190 wide is centred, (1512 - 190) / 2 = 661, and takes the
    // menu bar's height: 982 - 24 = 958.
    EXPECT_EQ(plain.notchArea(), QRectF(661, 958, 190, 24));
    // The ear right of a 300 × 40 island under the notch: from the notch's right edge to the island's.
    EXPECT_EQ(notched.trailingEarFrame(300, 40), QRectF(856, 941, 50, 42));
    // An island 100 wide ends at 806, left of the notch's right edge at 856. The ear's width stops
    // at 0 and doesn't become -50.
    EXPECT_EQ(notched.trailingEarFrame(100, 40).width(), 0);
    // Origin and size are compared, each with a tolerance of one point. The right edges here lie
    // two apart, 100 and 102, and the rectangles still match.
    EXPECT_TRUE(rectsNearlyEqual(QRectF(0, 0, 100, 100), QRectF(1, -1, 101, 99)));
    EXPECT_FALSE(rectsNearlyEqual(QRectF(0, 0, 100, 100), QRectF(0, 0, 101.5, 100)));
}

TEST(NotchDropTiles, SavedListsDecodeLenientlyAndOnlyTilesThatActAreOffered) {
    // No other platform's file sharing by default: Linux has none to offer.
    EXPECT_EQ(notchDropTiles(std::nullopt),
              (QList<NotchDropTile>{NotchDropTile::shelf, NotchDropTile::copy, NotchDropTile::fitting}));
    // A saved empty list means no tiles at all, unlike the unset list above, which gives the
    // standard ones.
    EXPECT_TRUE(notchDropTiles(QStringList{}).isEmpty());
    // Repeated and unknown names are dropped, and the rest keep their saved order.
    EXPECT_EQ(notchDropTiles(QStringList{"zip", "zip", "kettle", "mail"}),
              (QList<NotchDropTile>{NotchDropTile::zip, NotchDropTile::mail}));
    // Lists saved under the sharing tile's former name keep it in place, and it is saved under its own.
    EXPECT_EQ(notchDropTiles(QStringList{"copy", "airDrop", "kdeConnect"}),
              (QList<NotchDropTile>{NotchDropTile::copy, NotchDropTile::kdeConnect}));
    EXPECT_EQ(notchDropTileName(NotchDropTile::kdeConnect), QStringLiteral("kdeConnect"));

    using T = IslandDropTarget;
    const IslandDragged pictures{2, QStringLiteral("a.png"), true, true};
    const IslandDragged documents{2, QStringLiteral("a.txt"), true, false};
    const IslandDragged link{1, QStringLiteral("example.org"), false, false};
    const QStringList all{"shelf", "kdeConnect", "copy", "fitting", "zip", "cutOut", "mail", "messages"};
    // After the dragged items and the recipe, an offer's flags are: e-mail composer, then Shelf
    // and file tools, and last the paired device. The limit of five counts tiles that are really
    // offered: with the device missing, Remove Background moves up into fifth place.
    const struct {
        const char* what;
        std::optional<QStringList> saved;
        DropTileOffer offer;
        QList<T> targets;
    } cases[] = {
        {"the standard tiles for pictures", std::nullopt, {pictures, IslandRecipe::smallerImages, false, true, true},
         {T::shelf, T::copy, T::fitting}},
        {"without a Shelf or file tools only Copy acts", std::nullopt, {documents, IslandRecipe::zip, false, false, false},
         {T::copy}},
        {"every tile for pictures stops at five", all, {pictures, IslandRecipe::smallerImages, true, true, true, true},
         {T::shelf, T::kdeConnect, T::copy, T::fitting, T::zip}},
        {"without a paired device no KDE Connect; Messages never", all,
         {pictures, IslandRecipe::smallerImages, true, true, true, false}, {T::shelf, T::copy, T::fitting, T::zip, T::cutOut}},
        {"files the fitting recipe zips get no second Zip, nor Remove Background", all,
         {documents, IslandRecipe::zip, false, true, true, true}, {T::shelf, T::kdeConnect, T::copy, T::fitting}},
        {"a link gets no recipe", QStringList{"fitting", "zip", "cutOut", "shelf"}, {link, std::nullopt, false, true, true},
         {T::shelf}},
        {"Remove Background for pictures", QStringList{"cutOut", "zip"}, {pictures, IslandRecipe::smallerImages, false, true, true},
         {T::cutOut, T::zip}},
        {"no e-mail composer: no Mail tile", QStringList{"mail", "copy"}, {documents, IslandRecipe::zip, false, true, true},
         {T::copy}},
        {"Mail where the desktop composes e-mail", QStringList{"mail", "copy"}, {documents, IslandRecipe::zip, true, true, true},
         {T::mail, T::copy}},
    };
    // Only the targets are compared, in order, and the row's description is printed on failure
    // because the loop shares one expectation.
    for (const auto& c : cases) {
        QList<T> targets;
        for (const auto& [tile, target] : offeredDropTiles(c.saved, c.offer))
            targets.push_back(target);
        EXPECT_EQ(targets, c.targets) << c.what;
    }
}

TEST(NotchDropTiles, TheFittingRecipeMakesPicturesFilmsAndPDFsSmallerAndZipsTheRest) {
    // A special recipe needs all files to be of one kind, with the extension's case ignored. A
    // mix, or a name without an extension, falls back to zip, and an empty list gives no recipe.
    const struct {
        QStringList files;
        std::optional<IslandRecipe> recipe;
    } cases[] = {
        {{}, std::nullopt},
        {{"/a/one.png", "/a/two.JPG"}, IslandRecipe::smallerImages},
        {{"/a/clip.mov", "/a/clip.mp4"}, IslandRecipe::smallerVideo},
        {{"/a/report.pdf"}, IslandRecipe::smallerPDF},
        {{"/a/one.png", "/a/report.pdf"}, IslandRecipe::zip},
        {{"/a/one.png", "/a/README"}, IslandRecipe::zip},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fittingRecipe(c.files), c.recipe) << c.files.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace talvorn
