#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelf/TextToShelfEditor.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(TextToShelfEditorTest, ItOpensOnTheFirstCollectionAndAddsATrimmedTitle) {
    platform::FakeDefaults defaults;
    ShelfController shelf(ShelfController::Dependencies{defaults, nullptr});
    shelf.setEnabled(true);
    ShelfCollection work{QUuid::createUuid(), QStringLiteral("Work"), true, {}};
    ASSERT_TRUE(shelf.saveCollection(work, std::nullopt).has_value());
    TextToShelfEditor sheet(shelf, QStringLiteral("The quarterly numbers, rounded."));
    sheet.show();
    ASSERT_EQ(sheet.collectionPicker()->count(), 3);
    EXPECT_EQ(sheet.collectionPicker()->itemText(0), QStringLiteral("Choose a Collection"));
    EXPECT_EQ(sheet.collectionID(), shelf.collections().first().id);
    EXPECT_EQ(sheet.note()->text(), QStringLiteral("This collection is temporary. Items are cleared when TALVORN quits."));
    EXPECT_TRUE(sheet.addButton()->isEnabled());
    testing::writeShot(sheet, QStringLiteral("text-to-shelf"));

    const std::pair<QString, bool> titles[] = {{QString(100, QLatin1Char('t')), true},
                                               {QString(101, QLatin1Char('t')), false},
                                               {QStringLiteral("   "), false}};
    for (const auto& [title, enabled] : titles) {
        sheet.titleField()->setText(title);
        EXPECT_EQ(sheet.addButton()->isEnabled(), enabled) << title.size();
    }
    sheet.collectionPicker()->setCurrentIndex(0);
    EXPECT_FALSE(sheet.note()->isVisible());
    sheet.titleField()->setText(QStringLiteral("  Numbers  "));
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    sheet.collectionPicker()->setCurrentIndex(2);
    EXPECT_EQ(sheet.note()->text(), QStringLiteral("This collection keeps its items after restarting TALVORN."));

    // The Shelf busy: the button waits.
    const QUuid op = shelf.beginOperation();
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    shelf.finishOperation(op, std::nullopt);
    ASSERT_TRUE(sheet.addButton()->isEnabled());
    sheet.add();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    ASSERT_EQ(shelf.collections().at(1).items.size(), 1);
    EXPECT_EQ(shelf.collections().at(1).items.first().title, QStringLiteral("Numbers"));
    EXPECT_EQ(shelf.message(), QStringLiteral("Item added to Shelf."));

    // A text past 64 KiB fails with the Shelf's sentence and the sheet stays.
    TextToShelfEditor big(shelf, QString(65537, QLatin1Char('x')));
    big.show();
    big.add();
    EXPECT_NE(big.result(), QDialog::Accepted);
    EXPECT_EQ(big.errorLine()->text(), ShelfError::invalidItem().message);
}

} // namespace
} // namespace talvorn
