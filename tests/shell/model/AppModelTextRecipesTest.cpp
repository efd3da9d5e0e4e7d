/*
 * Runs the model's text recipes against a fake pasteboard: the catalogue's size and groups, a few
 * transforms with good and bad input, detection, search and clipboard writes. The book comes from
 * the model by reference, and asking again gives the same object. Failures come back as results
 * without a value, so the checks read `has_value()` or `error()`.
 */
#include "TALVORN/launcher/textpage/TextRecipeBook.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/shell/model/AppModelTestSupport.h"

namespace talvorn::testing {
namespace {

class AppModelTextRecipesTest : public AppModelTest {
protected:
    AppModelTextRecipesTest() {
        auto board = std::make_unique<platform::FakePasteboard>();
        // The raw pointer is taken before the move because the platform owns the fake from then
        // on.
        pasteboard = board.get();
        platform.pasteboard = std::move(board);
    }
    platform::FakePasteboard* pasteboard = nullptr;
};

TEST_F(AppModelTextRecipesTest, TheTextPagesBookRunsTheCatalogueAndWritesTheClipboard) {
    auto model = makeModel();
    settle();
    const TextRecipeBook& book = model->textRecipes();
    EXPECT_EQ(&model->textRecipes(), &book);
    ASSERT_EQ(book.recipes.size(), 66);
    ASSERT_EQ(book.groups.size(), 7);
    EXPECT_EQ(book.groups.first().id, QStringLiteral("casing"));
    EXPECT_EQ(book.groupTitle(QStringLiteral("numbers")), QStringLiteral("Numbers & dates"));
    EXPECT_EQ(book.standardSet.size(), 8);
    for (const QString& id : book.standardSet)
        EXPECT_NE(book.find(id), nullptr) << id.toStdString();

    // Upper-casing may lengthen the text: the sharp s becomes two letters, so six characters give
    // seven.
    EXPECT_EQ(book.checkInput(QStringLiteral("upper"), QStringLiteral("stra\u00DFe")), QStringLiteral("STRASSE"));
    EXPECT_EQ(book.checkInput(QStringLiteral("unbase64"), QStringLiteral("/w==")).error(),
              QStringLiteral("This isn't Base64 text."));
    // Empty input and an unknown recipe id both end as a failed result.
    EXPECT_FALSE(book.checkInput(QStringLiteral("upper"), QString()).has_value());
    EXPECT_FALSE(book.checkInput(QStringLiteral("gone"), QStringLiteral("x")).has_value());
    EXPECT_EQ(book.detectedTransforms(QStringLiteral("0x1F")), QStringList{QStringLiteral("hexToDec")});
    EXPECT_TRUE(book.matches(QStringLiteral("sortAZ"), QStringLiteral("sort")));
    // A recipe's own id does not match here, so an id is no dependable search term.
    EXPECT_FALSE(book.matches(QStringLiteral("deburr"), QStringLiteral("deburr")));

    ASSERT_TRUE(book.writeClipboard(QStringLiteral("The Lord of the Rings")).has_value());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("The Lord of the Rings"));
    pasteboard->refuseWrites(true);
    EXPECT_FALSE(book.writeClipboard(QStringLiteral("again")).has_value());
    // A refused write leaves the earlier text on the clipboard.
    EXPECT_EQ(pasteboard->string(), QStringLiteral("The Lord of the Rings"));
}

} // namespace
} // namespace talvorn::testing
