/*
 * Operates a colour picker card on top of a real ColorPickerController and checks both what the
 * card shows and what arrives in the fake defaults, pasteboard and sampler. A pick goes from the
 * button to the sampler's requests and ends when the test answers it. A swatch click ends in the
 * pasteboard, and the format picker and the clear button write to the defaults.
 */
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/launcher/notes/ColorPickerCard.h"
#include "platform/testing/FakeColorSampler.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

struct ColorPickerCardTest : ::testing::Test {
    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
    platform::FakeColorSampler sampler;
    // Built from the three fakes, so it has to be declared after them.
    ColorPickerController colors{defaults, pasteboard, &sampler};

    // New colours go to the front, so the swatches come in reverse order: index 2 is the first one
    // here, #336699, and index 0 the last.
    void addColours() {
        const double components[][3] = {{0.2, 0.4, 0.6}, {1, 0.5, 0}, {0.1, 0.7, 0.3}};
        for (const auto& c : components)
            colors.record({QUuid::createUuid(), c[0], c[1], c[2], QDateTime::currentDateTimeUtc()});
    }
};

TEST_F(ColorPickerCardTest, PickShowsPickingUntilTheSamplerAnswersAndTheColourJoinsTheHistory) {
    ColorPickerCard card(colors);
    card.resize(640, 140);
    card.show();
    EXPECT_FALSE(card.showsHistory());
    EXPECT_EQ(card.description(), QStringLiteral("Anywhere on the screen. It's copied as HEX. Also from the Launcher "
                                                 "(“pick color”) or a Radial slice."));
    card.pickButton()->click();
    EXPECT_EQ(card.pickButton()->text(), QStringLiteral("Picking…"));
    ASSERT_EQ(sampler.requests.size(), 1);
    sampler.answer(0, platform::SampledColor{0.2, 0.4, 0.6});
    EXPECT_EQ(card.pickButton()->text(), QStringLiteral("Pick"));
    ASSERT_EQ(card.swatches().size(), 1);
    EXPECT_TRUE(card.showsHistory());
    // 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153, in hex 33, 66 and 99.
    EXPECT_EQ(card.swatches().front()->toolTip(),
              QStringLiteral("#336699 · rgb(51, 102, 153). Click to copy as HEX"));
}

TEST_F(ColorPickerCardTest, ASwatchClickCopiesAndShowsTheCheckmarkForAMoment) {
    addColours();
    ColorPickerCard card(colors);
    card.resize(640, 140);
    card.show();
    int told = 0;
    colors.onPicked = [&told](const PickedColor&, const QString&) { ++told; };
    // These pointers are used across several copies, so the test relies on a copy leaving the
    // swatches in place.
    const QList<ColorSwatch*> swatches = card.swatches();
    ASSERT_EQ(swatches.size(), 3);
    swatches[2]->click();
    EXPECT_EQ(pasteboard.string(), QStringLiteral("#336699"));
    EXPECT_TRUE(swatches[2]->showsCheckmark());
    testing::writeShot(card, QStringLiteral("color-picker-card"));
    // Another swatch moves the mark and restarts its time; a context-menu copy leaves the mark alone.
    swatches[0]->click();
    EXPECT_FALSE(swatches[2]->showsCheckmark());
    EXPECT_TRUE(swatches[0]->showsCheckmark());
    // Emits the signal of the context menu directly, without opening a menu.
    Q_EMIT swatches[1]->copyRequested(ColorFormat::hsl);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("hsl(30, 100%, 50%)"));
    EXPECT_EQ(card.copied(), swatches[0]->color().id);
    // Two clicks and one menu copy: onPicked hears of all three, although the menu copy leaves the
    // mark alone.
    EXPECT_EQ(told, 3);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(testing::waitUntil([&] { return !card.copied(); }, 3000)) << "the checkmark never cleared";
    // The clock starts a little after the click that set the mark, so the measured time may fall
    // short of the full duration; 100 ms allows for that.
    EXPECT_GE(clock.elapsed(), ColorPickerCard::copiedMilliseconds - 100);
    EXPECT_FALSE(swatches[0]->showsCheckmark());
    // Copies never change the history or the record.
    EXPECT_EQ(colors.history().size(), 3);
}

TEST_F(ColorPickerCardTest, AFormatChoiceAndClearSaveAtOnce) {
    addColours();
    ColorPickerCard card(colors);
    card.show();
    card.formatPicker()->setCurrentIndex(2);
    // The test emits activated itself to act as the user's choice; index 2 is hsl.
    Q_EMIT card.formatPicker()->activated(2);
    EXPECT_EQ(colors.format(), ColorFormat::hsl);
    EXPECT_TRUE(card.description().contains(QStringLiteral("copied as CSS hsl().")));
    EXPECT_TRUE(card.swatches().front()->toolTip().endsWith(QStringLiteral("Click to copy as CSS hsl()")));
    auto saved = ColorPickerController::decode(defaults.value(ColorPickerController::defaultsKey)->toByteArray());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->format, ColorFormat::hsl);

    card.clearButton()->click();
    EXPECT_FALSE(card.showsHistory());
    saved = ColorPickerController::decode(defaults.value(ColorPickerController::defaultsKey)->toByteArray());
    // Clearing leaves a readable record with an empty history and does not remove the key.
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->history.isEmpty());
}

} // namespace
} // namespace talvorn
