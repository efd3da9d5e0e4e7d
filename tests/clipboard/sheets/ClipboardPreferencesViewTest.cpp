#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/sheets/ClipboardPreferencesView.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace talvorn {
namespace {

using namespace talvorn::testing;

class ClipboardPreferencesViewTest : public ClipboardControllerFixture {
protected:
    std::optional<QString> chosen;

    void SetUp() override { startWatching(); }

    ClipboardPreferences smallPreferences() const {
        ClipboardPreferences preferences = controller->preferences();
        preferences.excludedBundleIDs = {QStringLiteral("org.b.App"), QStringLiteral("com.a.App")};
        return preferences;
    }
    std::unique_ptr<ClipboardPreferencesView> open(const ClipboardPreferences& preferences) {
        auto sheet = std::make_unique<ClipboardPreferencesView>(*controller, preferences, [this] { return chosen; });
        sheet->show();
        return sheet;
    }
    static void type(QLineEdit& field, const QString& text) {
        field.selectAll();
        QTest::keyClicks(&field, text);
    }
};

TEST_F(ClipboardPreferencesViewTest, excludedTextIsSortedAndReadBackByWhiteSpace) {
    auto sheet = open(smallPreferences());
    EXPECT_EQ(sheet->excludedText(), QStringLiteral("com.a.App\norg.b.App"));
    sheet->excludedEditor().setPlainText(QStringLiteral("  com.a.App\t org.c.App\n\ncom.a.App \u2003org.d.App\n"));
    EXPECT_EQ(sheet->editedPreferences().excludedBundleIDs,
              (QSet<QString>{QStringLiteral("com.a.App"), QStringLiteral("org.c.App"), QStringLiteral("org.d.App")}));
    writeShot(*sheet, QStringLiteral("clipboard-preferences"));
}

TEST_F(ClipboardPreferencesViewTest, saveFollowsTheLimits) {
    auto sheet = open(smallPreferences());
    ASSERT_TRUE(sheet->saveButton().isEnabled()) << message().toStdString();
    const struct {
        QLineEdit* field;
        QString text;
        bool enabled;
    } numbers[] = {
        {&sheet->maximumItemsField(), QStringLiteral("0"), false},
        {&sheet->maximumItemsField(), QStringLiteral("1,000"), true},
        {&sheet->maximumItemsField(), QStringLiteral("1001"), false},
        // Text that does not parse keeps the last number.
        {&sheet->maximumItemsField(), QStringLiteral("many"), false},
        {&sheet->maximumItemsField(), QStringLiteral("1"), true},
        {&sheet->retentionHoursField(), QStringLiteral("8760"), true},
        {&sheet->retentionHoursField(), QStringLiteral("8761"), false},
        {&sheet->retentionHoursField(), QStringLiteral("24"), true},
    };
    for (const auto& [field, text, enabled] : numbers) {
        type(*field, text);
        EXPECT_EQ(sheet->saveButton().isEnabled(), enabled) << text.toStdString();
    }
    for (const ClipboardKind kind : ClipboardKinds::all())
        sheet->kindToggle(kind).setChecked(false);
    EXPECT_TRUE(sheet->editedPreferences().allowedKinds.isEmpty());
    EXPECT_TRUE(sheet->saveButton().isEnabled()) << "no kinds at all is allowed";

    const struct {
        QString excluded;
        bool enabled;
    } identifiers[] = {
        {QStringLiteral("nodot"), false},
        {QStringLiteral("org.ex ample"), false},
        {QStringLiteral("org.ex/ample"), false},
        {QStringLiteral("org.") + QString(252, u'a'), true},
        {QStringLiteral("org.") + QString(253, u'a'), false},
    };
    for (const auto& [excluded, enabled] : identifiers) {
        sheet->excludedEditor().setPlainText(excluded);
        // A space splits into two pieces: "org.ex" passes, "ample" has no dot.
        EXPECT_EQ(sheet->saveButton().isEnabled(), enabled) << excluded.left(20).toStdString();
    }
    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred.append(QStringLiteral("org.app%1").arg(i));
    sheet->excludedEditor().setPlainText(hundred.join(u'\n'));
    EXPECT_TRUE(sheet->saveButton().isEnabled());
    sheet->excludedEditor().setPlainText(hundred.join(u'\n') + QStringLiteral("\norg.app100"));
    EXPECT_FALSE(sheet->saveButton().isEnabled());
}

TEST_F(ClipboardPreferencesViewTest, savingStoresTheEditsAndCloses) {
    auto sheet = open(smallPreferences());
    type(sheet->maximumItemsField(), QStringLiteral("200"));
    sheet->kindToggle(ClipboardKind::image).setChecked(false);
    sheet->excludedEditor().setPlainText(QStringLiteral("org.only.App"));
    QSignalSpy accepted(sheet.get(), &QDialog::accepted);
    sheet->saveButton().click();
    ASSERT_TRUE(waitUntil([&] { return accepted.count() == 1; })) << message().toStdString();
    EXPECT_EQ(controller->preferences().maximumItems, 200);
    EXPECT_FALSE(controller->preferences().allowedKinds.contains(ClipboardKind::image));
    EXPECT_EQ(controller->preferences().excludedBundleIDs, QSet<QString>{QStringLiteral("org.only.App")});
}

TEST_F(ClipboardPreferencesViewTest, aChangedLibraryDisablesSave) {
    auto sheet = open(smallPreferences());
    ASSERT_TRUE(sheet->saveButton().isEnabled());
    copyText(QStringLiteral("recorded meanwhile"));
    tick();
    EXPECT_FALSE(sheet->saveButton().isEnabled());
    EXPECT_TRUE(sheet->cancelButton().isEnabled());
}

TEST_F(ClipboardPreferencesViewTest, chosenApplicationIsAppendedOnce) {
    QTemporaryDir folder;
    const auto entry = [&](const QString& name, const QByteArray& content) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    const QString editor = entry(QStringLiteral("org.example.Editor.desktop"),
                                 "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
    const QString notAnEntry = entry(QStringLiteral("notes.txt"), "hello");
    auto sheet = open(smallPreferences());
    const QString before = sheet->excludedText();
    for (const std::optional<QString>& pick : {std::optional<QString>(), std::optional(notAnEntry)}) {
        chosen = pick;
        sheet->chooseApplication();
        EXPECT_EQ(sheet->excludedText(), before);
    }
    chosen = editor;
    sheet->chooseApplication();
    EXPECT_EQ(sheet->excludedText(), before + QStringLiteral("\norg.example.Editor"));
    sheet->chooseApplication();
    EXPECT_EQ(sheet->excludedText(), before + QStringLiteral("\norg.example.Editor"));
}

TEST_F(ClipboardPreferencesViewTest, storageNoteFollowsSealing) {
    auto sheet = open(smallPreferences());
    sheet->keepToggle().setChecked(true);
    type(sheet->retentionHoursField(), QStringLiteral("168"));
    EXPECT_TRUE(sheet->storageNoteLabel().text().contains(QStringLiteral("not encrypted")));
    type(sheet->retentionHoursField(), QStringLiteral("169"));
    EXPECT_TRUE(sheet->storageNoteLabel().text().contains(QStringLiteral("are encrypted")));
    sheet->keepToggle().setChecked(false);
    EXPECT_TRUE(sheet->storageNoteLabel().text().contains(QStringLiteral("not encrypted")));
}

} // namespace
} // namespace talvorn
