#include "TALVORN/files/filetools/FileToolsPage.h"

#include "TALVORN/files/filetools/SoundConverterController.h"

#include "TALVORN/files/imagetools/ImageStudioView.h"
#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/imagetools/ImageToolEngine.h"
#include "TALVORN/files/output/FileOpsLinux.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/files/filetools/SoundFixtures.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

class FakeNavigation final : public Navigation {
public:
    TalvornDestination destination() const override { return TalvornDestination::fileTools; }
    std::optional<TalvornModule> module() const override { return std::nullopt; }
    std::optional<PageSection> section() const override { return std::nullopt; }
    const std::optional<QString>& requestedSheet() const override { return m_sheet; }
    void setDestination(TalvornDestination) override {}
    void setModule(std::optional<TalvornModule>) override {}
    void setSection(std::optional<PageSection>) override {}
    void setRequestedSheet(std::optional<QString> sheet) override
    {
        m_sheet = std::move(sheet);
        emit requestedSheetChanged();
    }
    void showDestination(TalvornDestination, std::optional<TalvornModule>) override {}
    void showSection(PageSection) override {}

private:
    std::optional<QString> m_sheet;
};

// The image tool's module switch, over the one controller.
class ImagesOnly final : public ModuleDirectory {
public:
    explicit ImagesOnly(ImageToolController& images)
        : m_images(images)
    {
    }
    const QList<ModuleState>& moduleStates() const override { return m_states; }
    std::optional<ModuleState> moduleState(TalvornModule) const override { return std::nullopt; }
    void setModuleEnabled(TalvornModule module, bool enabled) override
    {
        if (module == TalvornModule::images)
            m_images.setEnabled(enabled);
        emit moduleStatesChanged();
    }
    void restartModule(TalvornModule) override {}

private:
    ImageToolController& m_images;
    QList<ModuleState> m_states;
};

TEST(FileToolsPageTest, ASizeLimitRequestOpensTheImageStudioSheetAndIsCleared)
{
    platform::FakeDefaults defaults;
    ImageToolController images({defaults, std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>())});
    ImagesOnly modules(images);
    FakeNavigation navigation;
    FileToolsPage page({modules, defaults, navigation, &images, nullptr, {}});
    page.resize(900, 800);
    page.show();
    EXPECT_EQ(page.imagesState()->text(), QStringLiteral("Off"));
    talvorn::testing::writeShot(page, QStringLiteral("file-tools-page"));

    // Another module's studio is not this page's to open: the request waits.
    navigation.setRequestedSheet(QStringLiteral("size-limit-PDF"));
    EXPECT_FALSE(page.page()->sheet());
    EXPECT_TRUE(navigation.requestedSheet());

    navigation.setRequestedSheet(QStringLiteral("size-limit-") + moduleCode(TalvornModule::images));
    ASSERT_TRUE(page.page()->sheet());
    EXPECT_EQ(page.page()->sheet()->id, QString::fromLatin1(FileToolsPage::imagesSheet));
    EXPECT_FALSE(navigation.requestedSheet());
    QApplication::processEvents();
    ImageStudioView* studio = page.findChild<ImageStudioView*>();
    if (!studio) // the sheet frame may live in its own window
        for (QWidget* top : QApplication::topLevelWidgets())
            if ((studio = top->findChild<ImageStudioView*>()))
                break;
    ASSERT_TRUE(studio);

    // The studio's switch turns the module on, and the tile follows.
    modules.setModuleEnabled(TalvornModule::images, true);
    EXPECT_EQ(page.imagesState()->text(), QStringLiteral("Ready"));
}

TEST(FileToolsPageTest, TheSoundTileConvertsIntoTheChosenFormatAndSaysWhatAnMp3Needs)
{
    platform::FakeDefaults defaults;
    ImageToolController images({defaults, std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>())});
    ImagesOnly modules(images);
    FakeNavigation navigation;
    SoundConverterController sounds{QStringList{}};
    FileToolsPage page({modules, defaults, navigation, &images, nullptr, &sounds, {}});
    page.resize(900, 800);
    page.show();
    auto* format = page.findChild<QComboBox*>();
    ASSERT_TRUE(format);
    EXPECT_EQ(page.soundState()->text(), QStringLiteral("Ready"));
    format->setCurrentIndex(format->findText(QStringLiteral("MP3")));
    EXPECT_EQ(page.soundState()->text(), QStringLiteral("Needs LAME or FFmpeg (sudo apt install lame)"));

    QTemporaryDir folder;
    talvorn::testing::writeWav(folder.filePath(QStringLiteral("Talk.wav")), 16000, 1, 16000);
    format->setCurrentIndex(format->findText(QStringLiteral("FLAC")));
    page.convertSounds({folder.filePath(QStringLiteral("Talk.wav"))});
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !sounds.isBusy(); }, 10000)) << "waited for the conversion";
    EXPECT_EQ(page.soundState()->text(), QStringLiteral("Converted 1 file"));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("Talk.flac"))));
    talvorn::testing::writeShot(page, QStringLiteral("file-tools-sound"));
}

} // namespace
} // namespace talvorn
