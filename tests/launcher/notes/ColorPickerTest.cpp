/*
 * Checks the colour picker's logic without widgets: colours written as hex, rgb or hsl text, the
 * history of at most twelve, the JSON record in the defaults, and picking and copying. Picker
 * supplies the fakes and a clock that the tests move by hand. A test that loads a record has to
 * put it into the defaults before make() builds the controller. A pick then runs from pick()
 * through the sampler's answer to the history and the pasteboard.
 */
#include "TALVORN/launcher/notes/ColorPicker.h"
#include "platform/testing/FakeColorSampler.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Each call makes a new id, so two colours with equal components are still different entries. The
// date is fixed and has whole seconds.
PickedColor colour(double red, double green, double blue) {
    return {QUuid::createUuid(), red, green, blue, QDateTime(QDate(2026, 5, 4), QTime(10, 0), QTimeZone::utc())};
}

TEST(ColorPickerTest, EveryFormatWritesTheColourAsItsTableSays) {
    struct Case {
        double r, g, b;
        ColorFormat format;
        const char* text;
    };
    // For 0.2, 0.4, 0.6 the largest and smallest components are 0.6 and 0.2, so L is 0.4, S is 0.4
    // / 0.8 = 50% and H is 60 * (4 - 0.5) = 210. Components outside 0 to 1 are clamped for hex and
    // rgb but not for hsl: 1.2, 0, 0 has L 0.6 and S 1.2 / (2 - 1.2) = 150%.
    const Case cases[] = {
        {0.2, 0.4, 0.6, ColorFormat::hex, "#336699"},
        {0.2, 0.4, 0.6, ColorFormat::rgb, "rgb(51, 102, 153)"},
        {0.2, 0.4, 0.6, ColorFormat::hsl, "hsl(210, 50%, 40%)"},
        {1, 128 / 255.0, 0, ColorFormat::hex, "#FF8000"},
        {1, 128 / 255.0, 0, ColorFormat::rgb, "rgb(255, 128, 0)"},
        {1, 128 / 255.0, 0, ColorFormat::hsl, "hsl(30, 100%, 50%)"}, // L exactly 0.5: divisor max + min
        {0.5, 0.5, 0.5, ColorFormat::hex, "#808080"}, // 127.5 rounds away from zero
        {0.5, 0.5, 0.5, ColorFormat::hsl, "hsl(0, 0%, 50%)"},
        {1, 0, 0.008, ColorFormat::hex, "#FF0002"},
        {1, 0, 0.008, ColorFormat::hsl, "hsl(0, 100%, 50%)"}, // 359.52 rounds to 360 and wraps
        {1.2, 0, 0, ColorFormat::hex, "#FF0000"},
        {1.2, 0, 0, ColorFormat::rgb, "rgb(255, 0, 0)"},
        {1.2, 0, 0, ColorFormat::hsl, "hsl(0, 150%, 60%)"}, // unclamped
        {-0.1, 0, 0, ColorFormat::hex, "#000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colour(c.r, c.g, c.b).text(c.format).toStdString(), c.text)
            << c.r << " " << c.g << " " << c.b << " as " << ColorFormats::rawValue(c.format).toStdString();
}

TEST(ColorPickerTest, FormatsReadOnlyTheirOwnRawValues) {
    for (ColorFormat format : ColorFormats::all())
        EXPECT_EQ(ColorFormats::fromRawValue(ColorFormats::rawValue(format)), format);
    // Matching is exact: "HEX" is the title of a format and not its raw value.
    EXPECT_FALSE(ColorFormats::fromRawValue(QStringLiteral("HEX")));
    EXPECT_FALSE(ColorFormats::fromRawValue(QStringLiteral("cmyk")));
}

// The controller is declared last and so destroyed first, while the fakes and the clock it uses
// still exist. Its clock lambda captures this object, which must therefore not move after make().
struct Picker {
    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
    platform::FakeColorSampler sampler;
    QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(10, 0), QTimeZone::utc());
    std::unique_ptr<ColorPickerController> controller;

    // A second call would destroy the earlier controller, and references to it with it, but keep
    // what the defaults hold.
    ColorPickerController& make() {
        controller = std::make_unique<ColorPickerController>(defaults, pasteboard, &sampler, [this] { return now; });
        return *controller;
    }
    // Gives nullopt both when nothing is stored and when the stored bytes can't be decoded.
    std::optional<ColorPickerController::Stored> saved() const {
        const auto value = defaults.value(ColorPickerController::defaultsKey);
        return value ? ColorPickerController::decode(value->toByteArray()) : std::nullopt;
    }
};

TEST(ColorPickerTest, HistoryKeepsTwelveColoursWithoutTwoOfOneHexText) {
    Picker picker;
    ColorPickerController& colors = picker.make();
    // Dividing i by 255 gives a red byte of exactly i, so the 13 colours run from #000000 to
    // #0C0000, one more than the history holds.
    for (int i = 0; i < 13; ++i)
        colors.record(colour(i / 255.0, 0, 0));
    ASSERT_EQ(colors.history().size(), 12);
    EXPECT_EQ(colors.history().front().hex(), QStringLiteral("#0C0000"));
    EXPECT_EQ(colors.history().back().hex(), QStringLiteral("#010000")); // #000000 dropped

    // The same hex text from other components replaces the middle entry and comes to the front.
    colors.record(colour(6.2 / 255.0, 0, 0));
    ASSERT_EQ(colors.history().size(), 12);
    // 6.2 rounds to 6, so this colour has the hex text of the entry recorded for i = 6.
    EXPECT_EQ(colors.history().front().hex(), QStringLiteral("#060000"));
    EXPECT_EQ(std::count_if(colors.history().begin(), colors.history().end(),
                            [](const PickedColor& c) { return c.hex() == QStringLiteral("#060000"); }),
              1);
    ASSERT_TRUE(picker.saved());
    // The test never calls save() here: record() has already written the changed history.
    EXPECT_EQ(picker.saved()->history, colors.history());
}

TEST(ColorPickerTest, TheRecordRoundTripsAndHoldsTheDocumentedKeys) {
    PickedColor one = colour(0.2, 0.4, 0.6);
    const QByteArray data = ColorPickerController::encode({ColorFormat::hsl, {one}});
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    EXPECT_EQ(object.value(QStringLiteral("format")).toString(), QStringLiteral("hsl"));
    const QJsonObject entry = object.value(QStringLiteral("history")).toArray().at(0).toObject();
    // The id is stored in upper case, whereas QUuid writes lower case, so the expected text has to
    // be converted.
    EXPECT_EQ(entry.value(QStringLiteral("id")).toString(), one.id.toString(QUuid::WithoutBraces).toUpper());
    // Seconds since the first of January 2001, UTC.
    const double expected = QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).secsTo(one.date);
    EXPECT_DOUBLE_EQ(entry.value(QStringLiteral("date")).toDouble(), expected);
    const auto back = ColorPickerController::decode(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->format, ColorFormat::hsl);
    EXPECT_EQ(back->history, QList<PickedColor>{one});

    // The Swift source lines are no longer offered: a record that chose one keeps its colours and
    // copies HEX.
    for (const char* retired : {"nsColor", "swiftUI"}) {
        // Only the format differs from the record above, so the colours have to come back
        // unchanged.
        QJsonObject older = object;
        older.insert(QStringLiteral("format"), QString::fromUtf8(retired));
        const auto kept = ColorPickerController::decode(QJsonDocument(older).toJson());
        ASSERT_TRUE(kept) << retired;
        // These two names fall back to HEX, while the unknown "cmyk" in the loading test counts as
        // unreadable and brings back no record.
        EXPECT_EQ(kept->format, ColorFormat::hex) << retired;
        EXPECT_EQ(kept->history, QList<PickedColor>{one}) << retired;
    }
    QStringList titles;
    for (ColorFormat format : ColorFormats::all())
        titles.append(ColorFormats::title(format));
    // Also fixes the order in which all() lists the formats.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("HEX"), QStringLiteral("CSS rgb()"), QStringLiteral("CSS hsl()")}));
}

TEST(ColorPickerTest, LoadingTakesTwelveAndLeavesUnreadableRecordsUntilTheNextSave) {
    {
        Picker picker;
        QList<PickedColor> fifteen;
        for (int i = 0; i < 15; ++i)
            fifteen.append(colour(i / 255.0, 0.5, 0.5));
        (void)picker.defaults.setValue(ColorPickerController::defaultsKey,
                                       ColorPickerController::encode({ColorFormat::rgb, fifteen}));
        ColorPickerController& colors = picker.make();
        EXPECT_EQ(colors.format(), ColorFormat::rgb);
        // The newest colour comes first, so cutting after twelve drops the three at the end of the
        // list.
        EXPECT_EQ(colors.history(), fifteen.mid(0, 12));
        colors.save();
        EXPECT_EQ(picker.saved()->history.size(), 12);
    }
    // In order: no JSON, an unknown format, no format, an entry without a date, and a red
    // component given as text. One bad entry is enough to reject the whole record.
    const QByteArray unreadable[] = {
        "not json",
        R"({"format":"cmyk","history":[]})",
        R"({"history":[]})",
        R"({"format":"hex","history":[{"id":"5B1C2F0E-1111-4222-8333-944455556666","red":0.1,"green":0.2,"blue":0.3}]})",
        R"({"format":"hex","history":[{"id":"5B1C2F0E-1111-4222-8333-944455556666","red":"0.1","green":0.2,"blue":0.3,"date":1}]})",
    };
    for (const QByteArray& data : unreadable) {
        Picker picker;
        (void)picker.defaults.setValue(ColorPickerController::defaultsKey, data);
        ColorPickerController& colors = picker.make();
        EXPECT_EQ(colors.format(), ColorFormat::hex) << data.constData();
        EXPECT_TRUE(colors.history().isEmpty()) << data.constData();
        // Loading must not overwrite what it could not read, so the bytes stay exactly as they
        // were.
        EXPECT_EQ(picker.defaults.value(ColorPickerController::defaultsKey)->toByteArray(), data);
    }
}

TEST(ColorPickerTest, APickWaitsTwoSecondsBeforeAnotherMayReplaceItAndTheOldAnswerIsIgnored) {
    Picker picker;
    ColorPickerController& colors = picker.make();
    colors.pick();
    EXPECT_TRUE(colors.picking());
    // One second after the first pick, so the next call is ignored and the sampler gets no second
    // request.
    picker.now = picker.now.addSecs(1);
    colors.pick();
    EXPECT_EQ(picker.sampler.requests.size(), 1);
    // Three seconds after the first pick, past the two-second wait, so a new request may replace
    // the old one.
    picker.now = picker.now.addSecs(2);
    colors.pick();
    ASSERT_EQ(picker.sampler.requests.size(), 2);

    // This answers the replaced request: it must neither end the current pick nor leave a colour
    // or text behind.
    picker.sampler.answer(0, platform::SampledColor{1, 0, 0});
    EXPECT_TRUE(colors.picking());
    EXPECT_TRUE(colors.history().isEmpty());
    EXPECT_FALSE(picker.pasteboard.string());

    QList<QString> copied;
    colors.onPicked = [&copied](const PickedColor&, const QString& text) { copied.append(text); };
    picker.sampler.answer(1, platform::SampledColor{0.2, 0.4, 0.6});
    EXPECT_FALSE(colors.picking());
    ASSERT_EQ(colors.history().size(), 1);
    EXPECT_EQ(picker.pasteboard.string(), QStringLiteral("#336699"));
    EXPECT_EQ(copied, QList<QString>{QStringLiteral("#336699")});
}

TEST(ColorPickerTest, ACancelledPickTouchesNeitherClipboardNorHistory) {
    Picker picker;
    ColorPickerController& colors = picker.make();
    // Gives the clipboard a text that a cancelled pick could overwrite.
    picker.pasteboard.copyTextElsewhere(QStringLiteral("kept"));
    colors.pick();
    // An answer without a colour means the user cancelled; it ends the pick all the same.
    picker.sampler.answer(0, std::nullopt);
    EXPECT_FALSE(colors.picking());
    EXPECT_TRUE(colors.history().isEmpty());
    EXPECT_EQ(picker.pasteboard.string(), QStringLiteral("kept"));
    EXPECT_FALSE(picker.defaults.value(ColorPickerController::defaultsKey));
}

TEST(ColorPickerTest, ACopyTheClipboardRefusesIsReportedAndStillTold) {
    Picker picker;
    ColorPickerController& colors = picker.make();
    int failures = 0;
    int told = 0;
    QObject::connect(&colors, &ColorPickerController::copyFailed, [&failures] { ++failures; });
    colors.onPicked = [&told](const PickedColor&, const QString&) { ++told; };
    EXPECT_TRUE(colors.copy(colour(0.2, 0.4, 0.6), ColorFormat::rgb));
    EXPECT_EQ(picker.pasteboard.string(), QStringLiteral("rgb(51, 102, 153)"));
    picker.pasteboard.refuseWrites(true);
    EXPECT_FALSE(colors.copy(colour(0.2, 0.4, 0.6)));
    EXPECT_EQ(failures, 1);
    // Of the two copies one was refused: onPicked hears of both, copyFailed only of the refused
    // one.
    EXPECT_EQ(told, 2);
    // A copy never saves.
    EXPECT_FALSE(picker.defaults.value(ColorPickerController::defaultsKey));
}

} // namespace
} // namespace talvorn
