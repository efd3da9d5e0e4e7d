/*
 * Connects the dictation tile to a real controller over fake settings, clock and global input. A
 * click on the chip must change the saved preference and start or stop the watch on the key
 * together, and the subtitle must follow the controller without the test refreshing the tile.
 */
#include "TALVORN/capture/dictation/DictationController.h"
#include "TALVORN/shell/tiles/DictationTile.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeGlobalInput.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(DictationTileTest, TheChipSwitchesDictationAndTheSubtitleNamesTheKey) {
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    platform::FakeGlobalInput input;
    // Audio, speech, keys and pasteboard are null, so this setup covers the switch and the choice
    // of key but cannot record or write text.
    DictationController dictation({.defaults = defaults,
                                   .clock = clock,
                                   .input = &input,
                                   .keys = nullptr,
                                   .pasteboard = nullptr,
                                   .audio = nullptr,
                                   .speech = nullptr,
                                   .frontmost = {},
                                   .activate = {},
                                   .recordingsFolder = {}});
    DictationTile tile(dictation);
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Off"));
    EXPECT_EQ(tile.switchChip()->text(), QStringLiteral("Turn On"));
    tile.resize(150, 90);
    testing::writeShot(tile, QStringLiteral("tiles/dictation-compact"));

    tile.switchChip()->click();
    EXPECT_TRUE(dictation.preferences().enabled);
    EXPECT_TRUE(dictation.isWatchingKey());
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Hold Right Super and speak"));
    EXPECT_EQ(tile.switchChip()->text(), QStringLiteral("Turn Off"));
    // The key is changed on the controller while dictation is on, so the subtitle has to react to
    // a change that did not start in the tile.
    dictation.setKey(DictationKey::rightControl);
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Hold Right Ctrl and speak"));
    tile.resize(240, 90);
    testing::writeShot(tile, QStringLiteral("tiles/dictation-full"));

    // Switching off must also release the key watch and leave no dictation in progress.
    tile.switchChip()->click();
    EXPECT_FALSE(dictation.preferences().enabled);
    EXPECT_FALSE(dictation.isWatchingKey());
    EXPECT_EQ(dictation.phase(), DictationController::Phase::idle());
}

} // namespace
} // namespace talvorn
