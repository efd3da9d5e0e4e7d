#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/sheets/ClipboardTextFavorite.h"
#include "TALVORN/clipboard/store/ClipboardText.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace talvorn {
namespace {

using namespace talvorn::testing;

class ClipboardTextFavoriteTest : public ClipboardControllerFixture {
protected:
    void SetUp() override { startWatching(); }

    QUuid firstCollection() const { return controller->library().collections.first().id; }
    std::unique_ptr<ClipboardTextFavorite> open(bool textActions = false, const QString& title = QString(),
                                                const QString& text = QString()) {
        auto sheet = std::make_unique<ClipboardTextFavorite>(*controller, firstCollection(), textActions, title, text);
        sheet->show();
        return sheet;
    }
    std::optional<ClipboardEntry> favorite() const {
        for (const ClipboardEntry& entry : controller->library().entries)
            if (entry.isFavorite())
                return entry;
        return std::nullopt;
    }
};

TEST_F(ClipboardTextFavoriteTest, contentRulesForTextAndLinks) {
    auto sheet = open();
    const struct {
        QString content;
        bool link;
        bool enabled;
    } cases[] = {
        {QStringLiteral("  \n\t "), false, false},
        {QStringLiteral("  \n\t "), true, false},
        {QString(65'536, u'x'), false, true},
        {QString(65'537, u'x'), false, false},
        {QStringLiteral("  https://example.org/page \n"), true, true},
        {QStringLiteral("HTTPS://EXAMPLE.ORG/"), true, true},
        {QStringLiteral("ftp://example.org/file"), true, false},
        {QStringLiteral("example.org"), true, false},
        {QStringLiteral("https://user:secret@example.org/"), true, false},
        {QStringLiteral("https://example.org/") + QString(8'200, u'a'), true, false},
    };
    for (const auto& [content, link, enabled] : cases) {
        sheet->linkToggle().setChecked(link);
        sheet->textEditor().setPlainText(content);
        EXPECT_EQ(sheet->saveButton().isEnabled(), enabled) << content.left(40).toStdString() << " link " << link;
    }
}

TEST_F(ClipboardTextFavoriteTest, titleLimitCountsTrailingSpaces) {
    auto sheet = open();
    sheet->textEditor().setPlainText(QStringLiteral("words"));
    sheet->titleField().setText(QString(512, u't'));
    EXPECT_TRUE(sheet->saveButton().isEnabled());
    sheet->titleField().setText(QString(512, u't') + QStringLiteral(" "));
    EXPECT_FALSE(sheet->saveButton().isEnabled());
}

TEST_F(ClipboardTextFavoriteTest, textIsStoredAsTypedWithTheDefaultTitle) {
    auto sheet = open();
    EXPECT_EQ(sheet->collectionPicker(), nullptr);
    const QString typed = QStringLiteral("  two leading spaces\n");
    sheet->textEditor().setPlainText(typed);
    writeShot(*sheet, QStringLiteral("clipboard-text-favorite"));
    QSignalSpy accepted(sheet.get(), &QDialog::accepted);
    sheet->saveButton().click();
    ASSERT_TRUE(waitUntil([&] { return accepted.count() == 1; })) << message().toStdString();
    const auto stored = favorite();
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->payload.asText());
    EXPECT_EQ(*stored->payload.asText(), typed);
    // The controller keeps titles trimmed.
    EXPECT_EQ(stored->title, ClipboardText::trimmed(ClipboardPayload::text(typed).defaultTitle()));
    EXPECT_EQ(stored->collectionID, firstCollection());
}

TEST_F(ClipboardTextFavoriteTest, textActionsVariantSavesIntoTheChosenCollection) {
    wait(controller->addFavoriteCollection(QStringLiteral("Snippets")));
    const QUuid snippets = controller->library().collections.last().id;
    auto sheet = open(true, QStringLiteral("Text Actions Result"), QStringLiteral("https://example.org/x"));
    ASSERT_NE(sheet->collectionPicker(), nullptr);
    ASSERT_EQ(sheet->collectionPicker()->count(), 2);
    EXPECT_EQ(sheet->titleField().text(), QStringLiteral("Text Actions Result"));
    sheet->collectionPicker()->setCurrentIndex(1);
    emit sheet->collectionPicker()->activated(1);
    EXPECT_EQ(sheet->collection(), snippets);
    sheet->linkToggle().setChecked(true);
    writeShot(*sheet, QStringLiteral("clipboard-text-favorite-text-actions"));
    QSignalSpy accepted(sheet.get(), &QDialog::accepted);
    sheet->saveButton().click();
    ASSERT_TRUE(waitUntil([&] { return accepted.count() == 1; })) << message().toStdString();
    const auto stored = favorite();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->collectionID, snippets);
    EXPECT_EQ(stored->title, QStringLiteral("Text Actions Result"));
    EXPECT_EQ(stored->payload.kind(), ClipboardKind::link);
}

TEST_F(ClipboardTextFavoriteTest, aDeletedCollectionKeepsTheSheetOpenWithTheMessage) {
    wait(controller->addFavoriteCollection(QStringLiteral("Gone")));
    const QUuid gone = controller->library().collections.last().id;
    ClipboardTextFavorite sheet(*controller, gone, false, QString(), QStringLiteral("keep me"));
    sheet.show();
    wait(controller->removeCollection(gone, controller->revision()));
    QSignalSpy finished(&sheet, &QDialog::finished);
    ASSERT_TRUE(sheet.saveButton().isEnabled());
    sheet.saveButton().click();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(sheet.messageLabel().isVisibleTo(&sheet));
    EXPECT_EQ(sheet.textEditor().toPlainText(), QStringLiteral("keep me"));
    EXPECT_FALSE(favorite());
}

} // namespace
} // namespace talvorn
