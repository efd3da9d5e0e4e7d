#include "TALVORN/files/shelfviews/ShelfEditors.h"

#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

ShelfItem textItem(const QString& text) {
    return ShelfItem{QUuid::createUuid(), text, text, 1'000, std::nullopt};
}

class ShelfEditorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        shelf = std::make_unique<ShelfController>(
            [this](const QList<ShelfCollection>&) -> std::expected<void, ShelfError> {
                ++saves;
                return {};
            },
            QList<ShelfCollection>{ShelfCollection{QUuid::createUuid(), QStringLiteral("Inbox"), true,
                                                   {textItem(QStringLiteral("one"))}}});
        shelf->setEnabled(true);
    }
    const ShelfCollection& inbox() const { return shelf->collections().first(); }
    static void pressEscape(QWidget& sheet) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&sheet, &escape);
    }

    int saves = 0;
    std::unique_ptr<ShelfController> shelf;
};

TEST_F(ShelfEditorsTest, theCollectionNameMustBeOneToSixtyGraphemesAndIsStoredWithItsSpaces) {
    ShelfCollectionEditor editor(*shelf, std::nullopt);
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("New Collection"));
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    EXPECT_EQ(editor.explanationText(),
              QStringLiteral("Items are temporary and will be cleared when TALVORN quits. Original files are unchanged."));
    testing::writeShot(editor, QStringLiteral("shelf-collection-editor"));

    struct Case {
        QString name;
        bool accepted;
    };
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QList<Case> cases{
        {QStringLiteral("   \n "), false},
        {QString(60, QLatin1Char('a')), true},
        {QString(61, QLatin1Char('a')), false},
        {QStringLiteral(" ") + QString(59, QLatin1Char('a')) + QStringLiteral(" "), false},
        // 60 family emoji are 60 graphemes though far more code units.
        {family.repeated(60), true},
        {family.repeated(61), false},
    };
    for (const Case& c : cases) {
        editor.nameField()->setText(c.name);
        EXPECT_EQ(editor.saveButton()->isEnabled(), c.accepted) << c.name.size();
    }

    editor.keepToggle()->setChecked(true);
    EXPECT_EQ(editor.explanationText(),
              QStringLiteral("Text, links, and file references will be saved on this computer until you remove them."));
    EXPECT_EQ(saves, 0) << "nothing stored before the save";
    editor.nameField()->setText(QStringLiteral(" Trip "));
    editor.save();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    ASSERT_EQ(shelf->collections().size(), 2);
    EXPECT_EQ(shelf->collections().last().name, QStringLiteral(" Trip "));
    EXPECT_TRUE(shelf->collections().last().keepsItemsAfterRestart);
}

TEST_F(ShelfEditorsTest, aCollectionChangedElsewhereRefusesTheSaveAndEscapeStoresNothingAfterIt) {
    ShelfCollectionEditor editor(*shelf, inbox());
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit Collection"));
    editor.nameField()->setText(QStringLiteral("Work"));
    // An item added in the other view while the sheet is open.
    ASSERT_TRUE(shelf->addItem(textItem(QStringLiteral("two")), inbox().id).has_value());
    const int before = saves;
    editor.save();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.errorText(), ShelfError::collectionChanged().message);
    EXPECT_EQ(editor.nameField()->text(), QStringLiteral("Work"));
    pressEscape(editor);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_EQ(saves, before);
    EXPECT_EQ(inbox().name, QStringLiteral("Inbox"));

    // Busy or off: the button turns off with the sheet still open.
    ShelfCollectionEditor again(*shelf, inbox());
    again.nameField()->setText(QStringLiteral("Work"));
    EXPECT_TRUE(again.saveButton()->isEnabled());
    const QUuid operation = shelf->beginOperation();
    EXPECT_FALSE(again.saveButton()->isEnabled());
    shelf->finishOperation(operation, std::nullopt);
    EXPECT_TRUE(again.saveButton()->isEnabled());
    shelf->setEnabled(false);
    EXPECT_FALSE(again.saveButton()->isEnabled());
}

TEST_F(ShelfEditorsTest, theTextEditorRefusesUnsafeOrUnparsableLinksAndKeepsTextAsTyped) {
    ShelfTextEditor editor(*shelf, inbox().id, [] { return 7'000.0; });
    editor.show();
    EXPECT_FALSE(editor.addButton()->isEnabled());
    EXPECT_EQ(editor.hintText(), QStringLiteral("Up to 64 KB of text. The clipboard is never read automatically."));
    editor.titleField()->setText(QStringLiteral("Docs"));

    editor.setLinkMode(true);
    EXPECT_EQ(editor.hintText(), QStringLiteral("Enter an HTTP or HTTPS link. The page will not be opened."));
    struct Case {
        QString link;
        bool accepted;
    };
    const QList<Case> cases{
        {QStringLiteral("  https://example.org/a\n"), true},
        {QStringLiteral("HTTPS://example.org"), true},
        {QStringLiteral("ftp://example.org"), false},
        {QStringLiteral("https://user:secret@example.org"), false},
        {QStringLiteral("https://"), false},
        {QStringLiteral("http://exa mple.org/%zz"), false},
        {QStringLiteral("just words"), false},
    };
    for (const Case& c : cases) {
        editor.textField()->setPlainText(c.link);
        EXPECT_EQ(editor.addButton()->isEnabled(), c.accepted) << c.link.toStdString();
    }
    testing::writeShot(editor, QStringLiteral("shelf-text-editor"));

    // Back to text: what was typed stays and is kept as typed.
    editor.setLinkMode(false);
    EXPECT_EQ(editor.textField()->toPlainText(), QStringLiteral("just words"));
    editor.textField()->setPlainText(QStringLiteral("  spaced  "));
    editor.titleField()->setText(QString(101, QLatin1Char('t')));
    EXPECT_FALSE(editor.addButton()->isEnabled());
    editor.titleField()->setText(QStringLiteral(" Note "));
    editor.add();
    ASSERT_EQ(inbox().items.size(), 2);
    EXPECT_EQ(inbox().items.last().title, QStringLiteral(" Note "));
    EXPECT_EQ(std::get<QString>(inbox().items.last().payload), QStringLiteral("  spaced  "));
    EXPECT_EQ(inbox().items.last().addedAt, 7'000.0);
    EXPECT_FALSE(inbox().items.last().pinned.has_value());
}

TEST_F(ShelfEditorsTest, aFullShelfOrAGoneCollectionKeepsTheTextSheetOpenWithTheStoresMessage) {
    QList<ShelfItem> many;
    for (int i = 1; i < ShelfItem::itemLimit; ++i)
        many.append(textItem(QStringLiteral("item %1").arg(i)));
    ShelfCollection full = inbox();
    full.items.append(many);
    ASSERT_TRUE(shelf->save({full}).has_value());

    ShelfTextEditor editor(*shelf, inbox().id);
    editor.show();
    editor.titleField()->setText(QStringLiteral("One more"));
    editor.textField()->setPlainText(QStringLiteral("text"));
    editor.add();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.errorText(), ShelfError::full().message);
    EXPECT_EQ(editor.titleField()->text(), QStringLiteral("One more"));

    ShelfTextEditor orphan(*shelf, QUuid::createUuid());
    orphan.show();
    orphan.titleField()->setText(QStringLiteral("Lost"));
    orphan.textField()->setPlainText(QStringLiteral("text"));
    orphan.add();
    EXPECT_EQ(orphan.errorText(), ShelfError::invalidItem().message);
    pressEscape(orphan);
    EXPECT_EQ(orphan.result(), QDialog::Rejected);
    EXPECT_EQ(ShelfArchive::itemCount(shelf->collections()), ShelfItem::itemLimit);
}

} // namespace
} // namespace talvorn
