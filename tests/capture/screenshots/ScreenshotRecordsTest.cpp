/*
 * Checks the JSON form of screenshot edits, the limits an edit must keep within a picture's size,
 * and the ids and titles of capture targets. A table built by goldens() pairs edits with the JSON
 * expected for them, and one test runs that table both ways, writing and reading. The other tests
 * use short case tables or single values that sit on both sides of a limit. Refusals come back as
 * error values, which are compared by kind or by message.
 */
#include "TALVORN/capture/screenshots/ScreenshotCaptureTarget.h"
#include "TALVORN/capture/screenshots/ScreenshotEdit.h"

#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Kind = ScreenshotEdit::Kind;

// These components are spelled out again as text in `I` inside goldens(), so a change here needs
// the same change there.
const ScreenshotInk red{0.9, 0.05, 0.08, QStringLiteral("Red")};

// One edit of every kind with its stored form, as the capture editor's project files hold it.
struct Golden {
    ScreenshotEdit edit;
    // Points into the static strings of goldens() and owns nothing. Another call of goldens()
    // clears those strings, so rows from an earlier call must not be used after it.
    const char* json;
};

// Rows are first collected as pairs that own their text, because Golden holds a bare pointer; the
// pointers are filled in last. `first` and `second` are plain numbers whose place in the JSON
// depends on the kind: an arrow stores `first` as "_3", while a counter stores `first` as "_1" and
// `second` as "_3".
std::vector<Golden> goldens() {
    // Starts from a default edit, so a row sets just the fields its JSON carries and leaves the
    // others at their defaults.
    const auto e = [](Kind kind, auto&& fill) {
        ScreenshotEdit edit;
        edit.kind = kind;
        fill(edit);
        return edit;
    };
    const ScreenshotRegion r{1, 2, 30, 40};
    const auto withR = [r](ScreenshotEdit& x) { x.region = r; };
    // The order of keys is free here, since the test compares parsed documents and not text.
    const char* R = R"({"height":40,"width":30,"x":1,"y":2})";
    const char* I = R"({"blue":0.08,"green":0.05,"name":"Red","red":0.9})";
    // Wraps the numbered values in an object under the kind's name: a body of "_0":1 for magnify
    // becomes {"magnify":{"_0":1}}.
    const auto J = [](const char* kind, const std::string& body) { return std::string("{\"") + kind + "\":{" + body + "}}"; };
    // Static so that the characters outlive this call; the returned rows point into them.
    static std::vector<std::string> texts;
    texts.clear();
    std::vector<std::pair<ScreenshotEdit, std::string>> rows;
    // The temporary made by toLatin1() lives until the end of the whole push_back expression, long
    // enough for J to copy its characters.
    for (Kind k : {Kind::crop, Kind::redact, Kind::highlight, Kind::pixelate, Kind::spotlight, Kind::blur})
        rows.push_back({e(k, withR), J(ScreenshotEdit::caseName(k).toLatin1().constData(), std::string("\"_0\":") + R)});
    const auto twoPoints = [](ScreenshotEdit& x) {
        x.start = {3, 4};
        x.end = {50, 60};
        x.ink = red;
        x.first = 5;
    };
    for (Kind k : {Kind::arrow, Kind::line, Kind::curvedArrow})
        rows.push_back({e(k, twoPoints), J(ScreenshotEdit::caseName(k).toLatin1().constData(),
                                           std::string(R"("_0":{"x":3,"y":4},"_1":{"x":50,"y":60},"_2":)") + I + R"(,"_3":5)")});
    // The leading space of " Hi" has to survive, which shows that text is stored untrimmed.
    rows.push_back({e(Kind::text, [&](ScreenshotEdit& x) { withR(x); x.text = QStringLiteral(" Hi"); x.ink = red; x.first = 24; }),
                    J("text", std::string(R"("_0":)") + R + R"(,"_1":" Hi","_2":)" + I + R"(,"_3":24)")});
    for (Kind k : {Kind::rectangle, Kind::ellipse})
        rows.push_back({e(k, [&](ScreenshotEdit& x) { withR(x); x.ink = red; x.first = 3; }),
                        J(ScreenshotEdit::caseName(k).toLatin1().constData(), std::string(R"("_0":)") + R + R"(,"_1":)" + I + R"(,"_2":3)")});
    rows.push_back({e(Kind::counter, [](ScreenshotEdit& x) { x.start = {9, 9}; x.first = 7; x.ink = red; x.second = 40; }),
                    J("counter", std::string(R"("_0":{"x":9,"y":9},"_1":7,"_2":)") + I + R"(,"_3":40)")});
    for (Kind k : {Kind::stroke, Kind::marker})
        rows.push_back({e(k, [](ScreenshotEdit& x) { x.points = {{1, 1}, {2, 3}}; x.ink = red; x.first = 6; }),
                        J(ScreenshotEdit::caseName(k).toLatin1().constData(),
                          std::string(R"("_0":[{"x":1,"y":1},{"x":2,"y":3}],"_1":)") + I + R"(,"_2":6)")});
    // The expected value comes from ScreenshotFrame itself, so this row proves that a default
    // frame is nested under "_0", not how the frame names its own fields.
    rows.push_back({e(Kind::frame, [](ScreenshotEdit&) {}),
                    J("frame", std::string(R"("_0":)") + ScreenshotFrame().toJson().toStdString())});
    rows.push_back({e(Kind::label, [](ScreenshotEdit& x) { x.start = {5, 6}; x.text = QStringLiteral("Step"); x.ink = red; x.first = 18; }),
                    J("label", std::string(R"("_0":{"x":5,"y":6},"_1":"Step","_2":)") + I + R"(,"_3":18)")});
    rows.push_back({e(Kind::magnify, [](ScreenshotEdit& x) { x.start = {20, 20}; x.first = 32; }),
                    J("magnify", R"("_0":{"x":20,"y":20},"_1":32)")});
    rows.push_back({e(Kind::shape, [&](ScreenshotEdit& x) { x.shape = ScreenshotShapeKind::oval; withR(x); x.ink = red; x.first = 2; x.second = 30; }),
                    J("shape", std::string(R"("_0":"oval","_1":)") + R + R"(,"_2":)" + I + R"(,"_3":2,"_4":30)")});
    for (Kind k : {Kind::blurStrength, Kind::pixelateStrength})
        rows.push_back({e(k, [&](ScreenshotEdit& x) { withR(x); x.first = 4; }),
                        J(ScreenshotEdit::caseName(k).toLatin1().constData(), std::string(R"("_0":)") + R + R"(,"_1":4)")});
    rows.push_back({e(Kind::spotlightStyle, [&](ScreenshotEdit& x) { withR(x); x.shape = ScreenshotShapeKind::rounded; x.first = 60; }),
                    J("spotlightStyle", std::string(R"("_0":)") + R + R"(,"_1":"rounded","_2":60)")});
    rows.push_back({e(Kind::magnifyZoom, [](ScreenshotEdit& x) { x.start = {20, 20}; x.first = 32; x.second = 300; }),
                    J("magnifyZoom", R"("_0":{"x":20,"y":20},"_1":32,"_2":300)")});
    rows.push_back({e(Kind::highlightInk, [&](ScreenshotEdit& x) { withR(x); x.ink = red; x.first = 50; }),
                    J("highlightInk", std::string(R"("_0":)") + R + R"(,"_1":)" + I + R"(,"_2":50)")});
    rows.push_back({e(Kind::cover, [&](ScreenshotEdit& x) { withR(x); x.ink = red; }),
                    J("cover", std::string(R"("_0":)") + R + R"(,"_1":)" + I)});
    // The pointers stay null in this loop: `texts` is still growing, and a reallocation moves its
    // strings, which would leave pointers to short, inline texts dangling.
    std::vector<Golden> out;
    for (auto& [edit, json] : rows) {
        texts.push_back(json);
        out.push_back({edit, nullptr});
    }
    // From here on `texts` no longer changes, so c_str() stays valid until the next call of
    // goldens().
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].json = texts[i].c_str();
    return out;
}

TEST(ScreenshotEditJson, EveryKindWritesItsStoredFormAndReadsBackEqual) {
    const auto rows = goldens();
    // Fails when kindCount grows without a new row. The rows above come to 25: six with a bare
    // region, three with two points, and sixteen from the remaining loops and single entries.
    ASSERT_EQ(rows.size(), std::size_t(ScreenshotEdit::kindCount));
    for (const Golden& row : rows) {
        SCOPED_TRACE(row.json);
        const auto written = row.edit.toJson();
        ASSERT_TRUE(written.has_value());
        const QJsonDocument expected = QJsonDocument::fromJson(row.json);
        // Guards the table itself: malformed expected text parses to a null document, which would
        // equal a null document parsed from bad output.
        ASSERT_TRUE(expected.isObject());
        EXPECT_EQ(QJsonDocument::fromJson(*written), expected);
        const auto read = ScreenshotEdit::fromJson(row.json);
        ASSERT_TRUE(read.has_value()) << read.error().toStdString();
        EXPECT_EQ(*read, row.edit);
    }
}

TEST(ScreenshotEditJson, ReadingRefusesWhatTheStoredFormDoesNotAllow) {
    const QString keys = QStringLiteral("Invalid number of keys found, expected one.");
    // An error with text must match the message exactly; an empty one asks just for a refusal,
    // whatever its message.
    struct Case {
        const char* json;
        std::optional<QString> error; // none: decodes
    };
    // The key count looks at known kinds: none or two of them are refused, while a crop beside an
    // unknown "note" is read. Coordinates must be whole JSON numbers that fit 64 signed bits, so
    // 1.5, "1" and 9223372036854775808, one past the largest, all fail. Shape names are
    // case-sensitive: "Oval" fails and "oval" is read.
    const std::vector<Case> cases{
        {R"({})", keys},
        {R"({"crop":{"_0":{"x":0,"y":0,"width":1,"height":1}},"blur":{"_0":{"x":0,"y":0,"width":1,"height":1}}})", keys},
        {R"({"unknown":{}})", keys},
        {R"({"crop":{"_0":{"x":0,"y":0,"width":1,"height":1}},"note":1})", std::nullopt},
        {R"({"crop":{"_0":{"x":0,"y":0,"width":1}}})", QString()},
        {R"({"crop":{"_0":{"x":1.5,"y":0,"width":1,"height":1}}})", QString()},
        {R"({"crop":{"_0":{"x":"1","y":0,"width":1,"height":1}}})", QString()},
        {R"({"crop":{"_0":{"x":9223372036854775808,"y":0,"width":1,"height":1}}})", QString()},
        {R"({"spotlightStyle":{"_0":{"x":0,"y":0,"width":1,"height":1},"_1":"Oval","_2":50}})", QString()},
        {R"({"spotlightStyle":{"_0":{"x":0,"y":0,"width":1,"height":1},"_1":"oval","_2":50}})", std::nullopt},
        {R"({"crop":{"_0":{"x":-5,"y":0,"width":0,"height":1},"_9":true}})", std::nullopt}, // ranges unchecked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto read = ScreenshotEdit::fromJson(c.json);
        if (!c.error) {
            EXPECT_TRUE(read.has_value());
            continue;
        }
        ASSERT_FALSE(read.has_value());
        if (!c.error->isEmpty()) {
            EXPECT_EQ(read.error(), *c.error);
        }
    }
}

// 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. A path through double
// anywhere would turn it into 9007199254740992.
TEST(ScreenshotEditJson, WholeNumbersPast2To53ReadAndWriteExactly) {
    const auto read = ScreenshotEdit::fromJson(R"({"magnify":{"_0":{"x":9007199254740993,"y":0},"_1":16}})");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->start.x, 9007199254740993LL);
    // Searches the written bytes, so the digits are checked without a second parse that could hide
    // a change.
    EXPECT_TRUE(read->toJson()->contains("9007199254740993"));
    ScreenshotFrame frame;
    frame.shadowX = 9007199254740993LL;
    const auto again = ScreenshotFrame::fromJson(frame.toJson());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->shadowX, 9007199254740993LL);
}

TEST(ScreenshotEditJson, NonFiniteInkCannotBeWritten) {
    ScreenshotEdit edit = ScreenshotEdit::withRegion(Kind::cover, {0, 0, 1, 1});
    // JSON has no way to write NaN, so toJson has to answer with an error instead of a document.
    edit.ink.red = std::nan("");
    EXPECT_FALSE(edit.toJson().has_value());
    EXPECT_FALSE(edit == edit); // a NaN component never equals anything
}

TEST(ScreenshotEditChecks, RangesRefuseWithTheirErrorInOrder) {
    using E = ScreenshotError::Kind;
    const qint64 W = 100, H = 80;
    struct Case {
        const char* what;
        ScreenshotEdit edit;
        std::optional<E> error;
    };
    // The label's x of 101 lies one past the width of 100, yet the expected error is `text`, where
    // an arrow end at the same x gives `selection`.
    ScreenshotEdit label;
    label.kind = Kind::label;
    label.start = {101, 0};
    label.text = QStringLiteral("x");
    label.first = 12;
    ScreenshotEdit spaces = ScreenshotEdit::textBox({0, 0, 10, 10}, QStringLiteral(" \n "), red, 12);
    // 2,000 spaces and 49 letters make 2,049 bytes. A text box counts them all and is refused,
    // while the label copied from it below counts the 49 left after trimming and passes.
    ScreenshotEdit padded = ScreenshotEdit::textBox({0, 0, 10, 10}, QString(2000, QLatin1Char(' ')) + QString(49, QLatin1Char('a')), red, 12);
    ScreenshotEdit paddedLabel = padded;
    paddedLabel.kind = Kind::label;
    paddedLabel.start = {0, 0};
    ScreenshotEdit counter;
    counter.kind = Kind::counter;
    counter.start = {5, 5};
    counter.first = 100;
    counter.second = 40;
    // A region may end exactly on the picture's edge: x 90 plus width 10 is 100 and passes, 91
    // plus 10 is 101 and fails. Points may lie on the edge too, so an arrow may end at x = 100 but
    // not at 101.
    const std::vector<Case> cases{
        {"region on the far edge", ScreenshotEdit::crop({W - 10, H - 10, 10, 10}), std::nullopt},
        {"one pixel past", ScreenshotEdit::crop({W - 9, 0, 10, 10}), E::selection},
        {"empty region", ScreenshotEdit::redact({0, 0, 0, 5}), E::selection},
        {"arrow to the right edge", ScreenshotEdit::arrow({0, 0}, {W, 5}, red, 4), std::nullopt},
        {"arrow one past", ScreenshotEdit::arrow({0, 0}, {W + 1, 5}, red, 4), E::selection},
        {"arrow of one point", ScreenshotEdit::arrow({3, 3}, {3, 3}, red, 4), E::selection},
        {"label outside is text", label, E::text},
        {"text of spaces", spaces, E::text},
        {"text of 2,049 bytes", padded, E::text},
        {"label measures trimmed", paddedLabel, std::nullopt},
        {"counter 100", counter, E::selection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto checked = c.edit.check(W, H);
        if (!c.error) {
            EXPECT_TRUE(checked.has_value());
        } else {
            // error() may be called only when the check failed, so a pass is turned into an empty
            // optional first. An unexpected pass then shows up as an ordinary mismatch.
            EXPECT_EQ(checked ? std::nullopt : std::optional<E>(checked.error().kind), c.error);
        }
    }
}

TEST(ScreenshotCaptureTarget, IdsAndTitlesFollowTheirForms) {
    // The id is built from the text "ABC", not from the number 7, and an empty name falls back to
    // "Display" in the title.
    const auto display = ScreenshotCaptureTarget::display(7, QStringLiteral("ABC"), QStringLiteral("Left"), 1920, 1080);
    EXPECT_EQ(display.id, QStringLiteral("display:ABC"));
    EXPECT_EQ(display.title, QStringLiteral("Left · 1920 × 1080"));
    EXPECT_EQ(ScreenshotCaptureTarget::display(7, QStringLiteral("ABC"), {}, 10, 20).title, QStringLiteral("Display · 10 × 20"));
    // The id joins both numbers and the time, which keeps its ".0" even when whole. The
    // application's name and title stay out of it, and the 200-letter title is cut to 160 letters
    // after the dash.
    const auto window = ScreenshotCaptureTarget::window(42, 314, QStringLiteral("org.x.App"), 1700000000.0,
                                                        QStringLiteral("App"), QString(200, QLatin1Char('t')));
    EXPECT_EQ(window.id, QStringLiteral("window:42:314:1700000000.0"));
    EXPECT_EQ(window.title, QStringLiteral("App — ") + QString(160, QLatin1Char('t')));
    EXPECT_EQ(ScreenshotCaptureTarget::window(1, 2, QStringLiteral("b"), 5.25, QStringLiteral("A"), {}).title,
              QStringLiteral("A — Untitled Window"));
    // A relaunched application is another target even with the same window number.
    EXPECT_NE(window, ScreenshotCaptureTarget::window(42, 314, QStringLiteral("org.x.App"), 1700000001.5,
                                                      QStringLiteral("App"), QString(200, QLatin1Char('t'))));
}

} // namespace
} // namespace talvorn
