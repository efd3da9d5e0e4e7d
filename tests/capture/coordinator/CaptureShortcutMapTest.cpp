#include "TALVORN/capture/coordinator/CaptureShortcutAction.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(CaptureShortcutMapTest, DefaultBindsTheBarOnly) {
    const auto map = CaptureShortcutMap::defaults();
    ASSERT_EQ(map.size(), 1);
    EXPECT_EQ(map.value(CaptureShortcutAction::bar), (KeyboardShortcut{23, QStringLiteral("5"), ShortcutModifiers(11)}));
    EXPECT_EQ(CaptureShortcutMap::encode(map), QByteArray(R"(["bar",{"keyCode":23,"keyLabel":"5","modifiers":11}])"));
}

TEST(CaptureShortcutMapTest, StoredMaps) {
    const QByteArray label33 = QByteArray(33, 'k');
    const struct {
        const char* name;
        QByteArray stored;
        std::optional<qsizetype> entries; // nothing: every action unbound
    } cases[] = {
        {"cleared map", "[]", 0},
        {"two entries", R"(["area",{"keyCode":0,"keyLabel":"A","modifiers":5},"screen",{"keyCode":1,"keyLabel":"S","modifiers":2}])", 2},
        {"33-character label", R"(["area",{"keyCode":0,"keyLabel":")" + label33 + R"(","modifiers":5}])", std::nullopt},
        {"unknown action", R"(["zoom",{"keyCode":0,"keyLabel":"A","modifiers":5}])", std::nullopt},
        {"shift alone", R"(["area",{"keyCode":0,"keyLabel":"A","modifiers":8}])", std::nullopt},
        {"key code 128", R"(["area",{"keyCode":128,"keyLabel":"A","modifiers":1}])", std::nullopt},
        {"missing field", R"(["area",{"keyCode":0,"modifiers":1}])", std::nullopt},
        {"odd length", R"(["area"])", std::nullopt},
        {"an object", R"({"area":{}})", std::nullopt},
    };
    for (const auto& row : cases) {
        const auto decoded = CaptureShortcutMap::decode(row.stored);
        ASSERT_EQ(decoded.has_value(), row.entries.has_value()) << row.name;
        if (decoded) {
            EXPECT_EQ(decoded->size(), *row.entries) << row.name;
        }
    }
}

TEST(CaptureShortcutMapTest, OverSixteenKibibytesIsNotRead) {
    const QByteArray valid = CaptureShortcutMap::encode(CaptureShortcutMap::defaults());
    const QByteArray at = valid + QByteArray(16384 - valid.size(), ' ');
    EXPECT_TRUE(CaptureShortcutMap::decode(at));
    EXPECT_FALSE(CaptureShortcutMap::decode(at + ' '));
}

} // namespace
} // namespace talvorn
