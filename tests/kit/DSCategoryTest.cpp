#include "TALVORN/kit/DSCategory.h"

#include "platform/appearance/Appearance.h"
#include "tests/support/TestSupport.h"

#include <QSet>

using talvorn::DSCategory;
using talvorn::platform::AppearanceState;
using talvorn::platform::ColorScheme;

namespace {

QString resolved(const talvorn::AdaptiveColor& color, ColorScheme scheme, bool increasedContrast) {
    AppearanceState state;
    state.colorScheme = scheme;
    state.increasedContrast = increasedContrast;
    return color.resolve(state).name().toUpper();
}

} // namespace

TEST(DSCategoryTest, RawValuesMatchExactly) {
    EXPECT_FALSE(DSCategory::fromRawValue(u"Power"));
    EXPECT_FALSE(DSCategory::fromRawValue(u" power"));
    ASSERT_TRUE(DSCategory::fromRawValue(u"automation"));
    EXPECT_EQ(*DSCategory::fromRawValue(u"automation"), DSCategory::automation);
    EXPECT_EQ(DSCategory(DSCategory::files).id(), "files");
}

TEST(DSCategoryTest, AllCasesComeInDeclarationOrder) {
    QStringList names;
    for (const DSCategory category : DSCategory::allCases())
        names << category.rawValue();
    EXPECT_EQ(names, QStringList({"power", "work", "devices", "files", "automation"}));
}

TEST(DSCategoryTest, TintAndSolidFollowTheAppearance) {
    const DSCategory work = DSCategory::work;
    EXPECT_EQ(resolved(work.tint(), ColorScheme::light, false), "#7357E8");
    EXPECT_EQ(resolved(work.tint(), ColorScheme::dark, false), "#9D88FF");
    EXPECT_EQ(resolved(work.tint(), ColorScheme::light, true), "#5E43D6");
    EXPECT_EQ(resolved(work.tint(), ColorScheme::dark, true), "#9D88FF");
    EXPECT_EQ(resolved(work.solid(), ColorScheme::light, false), "#7357E8");
    EXPECT_EQ(resolved(work.solid(), ColorScheme::dark, false), "#7357E8");
    EXPECT_EQ(resolved(work.solid(), ColorScheme::light, true), "#5E43D6");
    EXPECT_EQ(resolved(work.solid(), ColorScheme::dark, true), "#5E43D6");
}

TEST(DSCategoryTest, EqualCasesAreEqualAndHashAlike) {
    const DSCategory a = DSCategory::devices;
    const DSCategory b = *DSCategory::fromRawValue(u"devices");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, DSCategory(DSCategory::files));
    EXPECT_EQ(QSet<DSCategory>({a, b}).size(), 1);
}

TEST(DSCategoryTest, PagesBelongToTheirCategories) {
    const struct {
        const char16_t* page;
        std::optional<DSCategory> category;
    } cases[] = {
        {u"home", std::nullopt},        {u"keepAwake", DSCategory::power},
        {u"capture", DSCategory::work}, {u"screenshots", DSCategory::work},
        {u"wallpapers", DSCategory::devices},
        {u"apps", DSCategory::files},   {u"aiUsage", DSCategory::automation},
        {u"Battery", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DSCategory::forPage(c.page), c.category) << QString::fromUtf16(c.page).toStdString();
}
