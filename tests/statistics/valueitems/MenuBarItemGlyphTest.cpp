/*
 * Checks how a menu bar value is drawn, from the caption and JSON rules of its look down to single
 * pixels of the finished picture. The drawing tests start from a fixed content, pair it with a
 * look, and then either ask a glyph for its size or render an image and count the inked pixels.
 * Rules on widths, captions and short values are checked through tables of inputs and expected
 * results. The last test writes pictures to a folder for people to look at, and fails only when
 * drawing or saving does. No test leaves state behind that another one reads.
 */
#include "TALVORN/statistics/valueitems/MenuBarItemGlyph.h"

#include "TALVORN/statistics/valueitems/MenuBarBatteryGlyph.h"
#include "TALVORN/statistics/valueitems/MenuBarLook.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace talvorn {
namespace {

using Style = MenuBarLook::Style;

// Only the written value varies between calls. The fraction and the history stay fixed, so two
// contents made with "11%" and "88%" differ in their text alone, and a difference in size or
// pixels can only come from that text.
MenuBarItemContent cpuContent(const QString& value) {
    MenuBarItemContent content;
    content.caption = QStringLiteral("CPU");
    content.value = value;
    content.symbol = QStringLiteral("cpu");
    content.tint = tint(MenuBarValueKind::cpu);
    content.fraction = 0.42;
    content.history = {0.1, 0.4, 0.35, 0.8, 0.42};
    return content;
}

// Starts from a default look and not from standard(kind), so a test gets the style it names
// whatever the kind would choose for itself.
MenuBarLook lookOf(Style style, bool colored = false) {
    MenuBarLook look;
    look.style = style;
    look.colored = colored;
    return look;
}

// Solid pixels sorted by colour. A pixel that is near none of the three colours, such as a tinted
// one, raises opaque alone, so the other three can add up to less than opaque.
struct InkCount {
    int opaque = 0;
    int white = 0;
    int black = 0;
    int red = 0;
};

// Walks the raw pixels, so a picture drawn at scale 2 counts about four times the ink of the same
// picture at scale 1. The limits in the tests are therefore tied to the scale they draw at.
InkCount countInk(const QImage& image) {
    InkCount count;
    // This format stores colours without the alpha multiplied in, so the limits below compare true
    // colour values.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            // Soft edges blend into the transparent ground. Leaving them out keeps the colour
            // counts to the bodies of lines and letters.
            if (c.alpha() < 200)
                continue;
            ++count.opaque;
            if (c.red() > 230 && c.green() > 230 && c.blue() > 230)
                ++count.white;
            else if (c.red() < 25 && c.green() < 25 && c.blue() < 25)
                ++count.black;
            else if (c.red() > 230 && c.green() < 110 && c.blue() < 100)
                ++count.red;
        }
    }
    return count;
}

// An unset variable and an empty one both fall back to a folder beside the test program's own, so
// a bare run needs no setup.
QString shotsFolder() {
    const char* configured = std::getenv("TALVORN_SHOTS_DIR");
    const QString root = configured && *configured
                             ? QString::fromLocal8Bit(configured)
                             : QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
    const QString folder = root + QStringLiteral("/valueitems");
    // Creates missing parents too and accepts a folder that exists. Its result is not looked at
    // here: a folder that could not be made shows up later as a picture that fails to save.
    QDir().mkpath(folder);
    return folder;
}

// The stored label is trimmed first, then put in capitals, and only a result with nothing in it
// gives way to the caption passed in. A label of three spaces therefore ends as "CPU", just like
// no label at all.
TEST(MenuBarLookTest, CaptionTextTrimsSpacesAndTabsAndFallsBackWhenNothingIsLeft) {
    const struct {
        std::optional<QString> label;
        QString expected;
    } cases[] = {
        {std::nullopt, QStringLiteral("CPU")},
        {QStringLiteral("  ab "), QStringLiteral("AB")},
        {QStringLiteral("\tgo\t"), QStringLiteral("GO")},
        {QStringLiteral("   "), QStringLiteral("CPU")},
        {QString(), QStringLiteral("CPU")},
        // Line breaks are not trimmed.
        {QStringLiteral("a\n"), QStringLiteral("A\n")},
    };
    for (const auto& row : cases) {
        MenuBarLook look;
        look.label = row.label;
        EXPECT_EQ(look.captionText(QStringLiteral("CPU")), row.expected)
            << row.label.value_or(QStringLiteral("<none>")).toStdString();
    }
}

// The limit is eight characters, counted on the label as stored and not as shown. "  abcdefg"
// shows seven letters but holds nine characters with its two spaces, so it is refused. An empty
// provider list is valid; only a name that occurs twice is not.
TEST(MenuBarLookTest, ValidityCountsTheStoredLabelAndRejectsARepeatedProvider) {
    const struct {
        std::optional<QString> label;
        std::optional<QStringList> providers;
        bool valid;
    } cases[] = {
        {QStringLiteral("12345678"), std::nullopt, true},
        {QStringLiteral("123456789"), std::nullopt, false},
        {QStringLiteral("  abcdefg"), std::nullopt, false},
        {std::nullopt, QStringList{QStringLiteral("claude"), QStringLiteral("codex")}, true},
        {std::nullopt, QStringList{QStringLiteral("codex"), QStringLiteral("codex")}, false},
        {std::nullopt, QStringList{}, true},
    };
    for (const auto& row : cases) {
        MenuBarLook look;
        look.label = row.label;
        look.providers = row.providers;
        EXPECT_EQ(look.isValid(), row.valid) << row.label.value_or(QStringLiteral("<none>")).toStdString();
    }
}

// Covers both directions: a JSON object with just the three required fields must equal the timer's
// standard look, and a look must survive toJson followed by fromJson.
TEST(MenuBarLookTest, JsonKeepsAbsentApartFromEmptyAndRefusesMissingSwitches) {
    MenuBarLook look = MenuBarLook::standard(MenuBarValueKind::timer);
    const auto decoded = MenuBarLook::fromJson(
        QJsonDocument::fromJson(R"({"style":"value","colored":false,"onlyWhenActive":true})").object());
    ASSERT_TRUE(decoded.has_value()) << decoded.error().toStdString();
    EXPECT_EQ(*decoded, look);

    // A label that is present but empty is a different look from one without a label, and the same
    // goes for the provider list. If toJson left empty values out, the round trip below would turn
    // them into absent ones and fail.
    look.label = QString();
    look.providers = QStringList{};
    EXPECT_NE(*decoded, look);
    EXPECT_EQ(MenuBarLook::fromJson(look.toJson()), look);

    // In order: a switch left out, an unknown style name, a number where a boolean belongs, and a
    // number as the label. Each must be refused as a whole, not filled in with a default.
    for (const char* bad :
         {R"({"style":"value","colored":false})", R"({"style":"bars","colored":false,"onlyWhenActive":true})",
          R"({"style":"value","colored":1,"onlyWhenActive":true})",
          R"({"style":"value","colored":false,"onlyWhenActive":true,"label":3})"}) {
        const auto refused = MenuBarLook::fromJson(QJsonDocument::fromJson(bad).object());
        ASSERT_FALSE(refused.has_value()) << bad;
        EXPECT_TRUE(refused.error().endsWith(QLatin1Char('.')));
    }
}

// Pins the style or the activity switch where a kind's choice matters, then checks for all kinds
// that a standard look adds no colour, label or provider list.
TEST(MenuBarLookTest, StandardLooksFollowTheKind) {
    EXPECT_EQ(MenuBarLook::standard(MenuBarValueKind::cpu).style, Style::stacked);
    EXPECT_EQ(MenuBarLook::standard(MenuBarValueKind::thermal).style, Style::stacked);
    EXPECT_EQ(MenuBarLook::standard(MenuBarValueKind::battery).style, Style::icon);
    EXPECT_FALSE(MenuBarLook::standard(MenuBarValueKind::battery).onlyWhenActive);
    EXPECT_EQ(MenuBarLook::standard(MenuBarValueKind::aiUsage).style, Style::meter);
    EXPECT_TRUE(MenuBarLook::standard(MenuBarValueKind::keepAwake).onlyWhenActive);
    EXPECT_FALSE(MenuBarLook::standard(MenuBarValueKind::todo).onlyWhenActive);
    EXPECT_EQ(MenuBarLook::standard(MenuBarValueKind::timer).style, Style::value);
    for (const MenuBarValueKind kind : allMenuBarValueKinds()) {
        const MenuBarLook look = MenuBarLook::standard(kind);
        EXPECT_FALSE(look.colored);
        EXPECT_FALSE(look.label.has_value());
        EXPECT_FALSE(look.providers.has_value());
    }
}

TEST(MenuBarItemGlyphTest, LevelBarsAndTheBatteryLevelFollowTheirWidthRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With a full width of 28 and a minimum of 4, a level of 0.5 gives 14, while 0.1 would give
    // 2.8 and is raised to 4. Levels below zero and NaN also end at the minimum and levels above
    // one at the full width. Only an absent level draws nothing.
    const struct {
        std::optional<double> level;
        double width;
    } bars[] = {{std::nullopt, 0}, {-0.2, 4}, {0.5, 14}, {0.1, 4}, {1.7, 28}, {nan, 4}};
    for (const auto& row : bars)
        EXPECT_DOUBLE_EQ(MenuBarItemGlyph::levelFillWidth(28, 4, row.level), row.width)
            << row.level.value_or(-1);

    // The battery's level is up to 20 wide, moves in steps of a half and never falls under 1.5.
    // 0.51 works out at 10.2 and rounds to 10, while 0.513 works out at 10.26 and rounds to 10.5.
    const struct {
        double level;
        double width;
    } battery[] = {{0.5, 10}, {0.51, 10}, {0.513, 10.5}, {0, 1.5}, {-1, 1.5}, {1.3, 20}, {nan, 1.5}};
    for (const auto& row : battery)
        EXPECT_DOUBLE_EQ(MenuBarBatteryGlyph::levelWidth(row.level), row.width) << row.level;
}

// Equality follows the rule for floating point numbers, where NaN differs from itself, both in the
// fraction and inside the history list. Code that compares contents to find a change will see one
// each time while a NaN is present.
TEST(MenuBarItemGlyphTest, ContentsWithANaNAreNeverEqual) {
    MenuBarItemContent content = cpuContent(QStringLiteral("42%"));
    EXPECT_EQ(content, cpuContent(QStringLiteral("42%")));
    content.fraction = std::numeric_limits<double>::quiet_NaN();
    // Compares the object with itself on purpose: a shortcut that takes the same address as equal
    // would fail here.
    EXPECT_NE(content, content);
    MenuBarItemContent history = cpuContent(QStringLiteral("42%"));
    history.history.append(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(history, history);
}

// A narrow and a wide digit must measure alike in all styles, otherwise an item would push its
// neighbours about as its number changes. The height must be the shared constant whichever style
// is drawn.
TEST(MenuBarItemGlyphTest, DigitsTakeOneAdvanceSoAChangingValueKeepsItsWidth) {
    for (const Style style : allMenuBarLookStyles()) {
        const MenuBarItemGlyph ones(cpuContent(QStringLiteral("11%")), lookOf(style), Qt::black);
        const MenuBarItemGlyph eights(cpuContent(QStringLiteral("88%")), lookOf(style), Qt::black);
        EXPECT_DOUBLE_EQ(ones.size().width(), eights.size().width()) << rawValue(style).toStdString();
        EXPECT_DOUBLE_EQ(ones.size().height(), MenuBarItemGlyph::height);
    }
}

TEST(MenuBarItemGlyphTest, EmptyValuesFollowTheStyle) {
    // The value style shows the caption text in the accent colour when the value is empty.
    MenuBarLook labelled = lookOf(Style::value, true);
    labelled.label = QStringLiteral(" go ");
    // The first content has no value and must fall back to the label " go ", trimmed and in
    // capitals. The second carries "GO" as its real value, so equal pictures prove that text,
    // colour and position all match.
    MenuBarItemContent empty = cpuContent(QString());
    MenuBarItemContent captionAsValue = cpuContent(QStringLiteral("GO"));
    EXPECT_EQ(*MenuBarItemGlyph::image(empty, labelled, false, 2),
              *MenuBarItemGlyph::image(captionAsValue, labelled, false, 2));

    // The icon style without battery and value shows only the symbol; with a battery the empty value
    // still takes its place and spacing before the battery.
    const MenuBarItemGlyph symbolOnly(empty, lookOf(Style::icon), Qt::black);
    EXPECT_LT(symbolOnly.size().width(), 18);
    MenuBarItemContent battery = empty;
    battery.battery = MenuBarItemContent::Battery{0.5, false, false};
    // The icon style measures 30: nothing for the empty text, 4 for the spacing that stays, and 26
    // for the battery. The meter style on the next line measures the battery's 26 alone.
    EXPECT_DOUBLE_EQ(MenuBarItemGlyph(battery, lookOf(Style::icon), Qt::black).size().width(), 4 + 26);
    EXPECT_DOUBLE_EQ(MenuBarItemGlyph(battery, lookOf(Style::meter), Qt::black).size().width(), 26);
}

// Without colour the ink is black on a light panel and white on a dark one, with none of the
// opposite colour. The lower limits of 20 pixels only prove that something was drawn.
TEST(MenuBarItemGlyphTest, InkFollowsThePanelAndAlertsDrawInRedWhateverTheTint) {
    const MenuBarItemContent content = cpuContent(QStringLiteral("42%"));
    const InkCount light = countInk(*MenuBarItemGlyph::image(content, lookOf(Style::stacked), false, 2));
    EXPECT_GT(light.black, 20);
    EXPECT_EQ(light.white, 0);
    const InkCount dark = countInk(*MenuBarItemGlyph::image(content, lookOf(Style::stacked), true, 2));
    EXPECT_GT(dark.white, 20);
    EXPECT_EQ(dark.black, 0);

    // An alert turns a coloured meter red. The two zero counts around it show that the red comes
    // from the alert and not from the tint, and that a look without colour stays free of red even
    // while alerting.
    MenuBarItemContent alerting = content;
    alerting.alert = true;
    EXPECT_EQ(countInk(*MenuBarItemGlyph::image(content, lookOf(Style::meter, true), true, 2)).red, 0);
    EXPECT_GT(countInk(*MenuBarItemGlyph::image(alerting, lookOf(Style::meter, true), true, 2)).red, 10);
    EXPECT_EQ(countInk(*MenuBarItemGlyph::image(alerting, lookOf(Style::meter, false), true, 2)).red, 0);
}

// The picture is the glyph with 2 added to its width, multiplied by the scale and rounded up to
// whole pixels. Its pixel ratio records the scale, so it is shown at the glyph's size. A scale or
// side of zero yields no picture, which callers must check before dereferencing.
TEST(MenuBarItemGlyphTest, ImagesHaveTheScaledSizeAndSquaresFitTheGlyph) {
    const MenuBarItemContent content = cpuContent(QStringLiteral("42%"));
    const MenuBarItemGlyph glyph(content, lookOf(Style::graph), Qt::black);
    const QImage image = *MenuBarItemGlyph::image(content, lookOf(Style::graph), false, 2);
    EXPECT_EQ(image.height(), 36);
    EXPECT_EQ(image.width(), int(std::ceil((glyph.size().width() + 2) * 2)));
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 2);
    EXPECT_FALSE(MenuBarItemGlyph::image(content, lookOf(Style::graph), false, 0).has_value());

    const QImage square = *MenuBarItemGlyph::squareImage(content, lookOf(Style::graph), true, 64);
    EXPECT_EQ(square.size(), QSize(64, 64));
    EXPECT_GT(countInk(square).white, 20);
    EXPECT_FALSE(MenuBarItemGlyph::squareImage(content, lookOf(Style::graph), true, 0).has_value());
}

// Short form drops the "/s" and keeps only the first letter of the unit, in capitals; plain bytes
// lose their unit altogether. "71.19 GiB" becomes "71G", while the smaller "1.25 KiB/s" keeps one
// digit after the point as "1.2K". Text without such a unit, like "42%", passes through unchanged.
TEST(MenuBarItemGlyphTest, WideValuesAreWrittenInShortInTraySquares) {
    EXPECT_EQ(MenuBarItemGlyph::compactValue(QStringLiteral("71.19 GiB")), QStringLiteral("71G"));
    EXPECT_EQ(MenuBarItemGlyph::compactValue(QStringLiteral("↓1.25 KiB/s ↑0 B/s")), QStringLiteral("↓1.2K ↑0"));
    EXPECT_EQ(MenuBarItemGlyph::compactValue(QStringLiteral("R 512 kB/s W 3.5 MB/s")), QStringLiteral("R 512K W 3.5M"));
    EXPECT_EQ(MenuBarItemGlyph::compactValue(QStringLiteral("42%")), QStringLiteral("42%"));

    // At the 32 pixels trays draw, the storage square's text stands at least as tall as the processor's.
    const auto inkRows = [](const QImage& image) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 128) {
                    ++rows;
                    break;
                }
            }
        }
        return rows;
    };
    std::map<MenuBarValueKind, int> rows;
    for (const auto& [kind, value] : {std::pair{MenuBarValueKind::cpu, QStringLiteral("42%")},
                                      std::pair{MenuBarValueKind::storage, QStringLiteral("71.19 GiB")},
                                      std::pair{MenuBarValueKind::network, QStringLiteral("↓1.2 KiB/s ↑0 B/s")}}) {
        MenuBarItemContent content;
        content.caption = shortLabel(kind);
        content.symbol = symbol(kind);
        content.tint = tint(kind);
        content.value = value;
        // Drawn at 64 and shrunk smoothly to 32, so the rows are counted at the size the bound
        // below is about.
        const QImage square = MenuBarItemGlyph::squareImage(content, MenuBarLook::standard(kind), false, 64)
                                  ->scaledToHeight(32, Qt::SmoothTransformation);
        rows[kind] = inkRows(square);
    }
    // Whole-number arithmetic: if the processor's square has 20 inked rows, storage needs at least
    // 15. The longer storage text may come out a little lower, but must not shrink to a fraction
    // of the height.
    EXPECT_GE(rows[MenuBarValueKind::storage], rows[MenuBarValueKind::cpu] * 3 / 4)
        << rows[MenuBarValueKind::storage] << " rows of ink against " << rows[MenuBarValueKind::cpu];
}

// One value gives no second point to draw a line to, so only the base line remains: the last of
// the 15 rows at about half opacity, and nothing above it.
TEST(MenuBarItemGlyphTest, ASparklineOfOneValueIsOnlyTheFaintBottomLine) {
    QImage image(30, 15, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds whatever was in its memory, so it must be cleared before its untouched
    // pixels can be expected to have alpha 0.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    MenuBarSparkline({0.7}, Qt::black).paint(painter, QRectF(0, 0, 30, 15));
    // Ends painting before the pixels are read, so nothing is still being drawn into the image.
    painter.end();
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 30; ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            if (y == 14)
                EXPECT_NEAR(alpha, 128, 2);
            else
                EXPECT_EQ(alpha, 0);
        }
    }
}

// The bar shows the picture's full height: a style whose lines run taller than the bar would be cut at
// the top and bottom, so the first and last rows stay clear at both scales.
TEST(MenuBarItemGlyphTest, NoStyleInksTheFirstOrLastRow) {
    for (const MenuBarValueKind kind : offeredMenuBarValueKinds()) {
        // "100%" is a long value that uses the text's full height. The battery kind also gets its
        // battery, charging and plugged in, so that those marks are covered as well.
        MenuBarItemContent content = cpuContent(QStringLiteral("100%"));
        content.caption = shortLabel(kind);
        content.symbol = symbol(kind);
        if (kind == MenuBarValueKind::battery)
            content.battery = MenuBarItemContent::Battery{0.8, true, true};
        for (const Style style : allMenuBarLookStyles()) {
            for (const int scale : {1, 2}) {
                const std::optional<QImage> drawn = MenuBarItemGlyph::image(content, lookOf(style, true), false, scale);
                ASSERT_TRUE(drawn.has_value());
                const QImage argb = drawn->convertToFormat(QImage::Format_ARGB32);
                int inkedRows = 0;
                for (const int y : {0, argb.height() - 1}) {
                    for (int x = 0; x < argb.width(); ++x) {
                        // Lets through faint traces of smoothed edges, up to 24 of 255, and counts
                        // a row once however many pixels it inks. The sum over both rows must be
                        // zero.
                        if (argb.pixelColor(x, y).alpha() > 24) {
                            ++inkedRows;
                            break;
                        }
                    }
                }
                EXPECT_EQ(inkedRows, 0) << rawValue(kind).toStdString() << " " << rawValue(style).toStdString()
                                        << " @" << scale << "x";
                EXPECT_EQ(argb.height(), int(std::ceil(MenuBarItemGlyph::height * scale)));
            }
        }
    }
}

// One picture per offered kind, style, panel and scale for anyone to look at, each over its panel's
// colour.
TEST(MenuBarItemGlyphTest, WritesAShotOfEveryKindInEveryStyle) {
    const QString folder = shotsFolder();
    for (const MenuBarValueKind kind : offeredMenuBarValueKinds()) {
        MenuBarItemContent content = cpuContent(QStringLiteral("42%"));
        content.caption = shortLabel(kind);
        content.symbol = symbol(kind);
        content.tint = tint(kind);
        if (kind == MenuBarValueKind::battery) {
            content.value = QStringLiteral("80%");
            content.battery = MenuBarItemContent::Battery{0.8, true, true};
        }
        for (const Style style : allMenuBarLookStyles()) {
            for (const bool dark : {false, true}) {
                for (const int scale : {1, 2}) {
                    const std::optional<QImage> drawn =
                        MenuBarItemGlyph::image(content, lookOf(style, true), dark, scale);
                    ASSERT_TRUE(drawn.has_value());
                    QImage shot(drawn->size(), QImage::Format_ARGB32);
                    // The drawn picture is transparent around its ink, so the panel's colour has
                    // to be laid down first. Otherwise dark ink and light ink could not be judged
                    // against what they will stand on.
                    shot.fill(dark ? QColor(0x2b, 0x2b, 0x2b) : QColor(0xf0, 0xf0, 0xf0));
                    QPainter painter(&shot);
                    QImage plain = *drawn;
                    // The target has a pixel ratio of 1. Left at 2, the picture would be painted
                    // at half its size and lose the detail the shot is meant to show. Setting the
                    // ratio on a copy leaves the drawn image as it was.
                    plain.setDevicePixelRatio(1);
                    painter.drawImage(0, 0, plain);
                    painter.end();
                    // Kind, style, panel and scale all go into the name, so no picture of a run
                    // overwrites another. The first call fills four markers and leaves the fifth
                    // for the scale.
                    const QString name = QStringLiteral("%1/%2-%3-%4@%5x.png")
                                             .arg(folder, rawValue(kind), rawValue(style),
                                                  dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                             .arg(scale);
                    EXPECT_TRUE(shot.save(name)) << name.toStdString();
                }
            }
        }
    }
}

} // namespace
} // namespace talvorn
