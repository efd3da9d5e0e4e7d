/*
 * Builds the settings tab that lists permissions with their present state, explains what data is
 * kept and opens its folder. The constructor makes one divider and one row per entry of
 * permissionTexts; refresh then asks isGranted about each row, hands it the answer and lets
 * isShown decide whether it appears. Refreshes come from the tab being shown, from a reported
 * permission change and from a change of module states. The folder button tries its ways of
 * opening in turn and reports the outcome in the hint of the third data row.
 */
#include "TALVORN/shell/settings/PrivacySettings.h"

#include "TALVORN/shell/delegate/SystemPermissionController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/settings/PermissionRow.h"
#include "TALVORN/shell/settings/SettingsPage.h"
#include "platform/Platform.h"
#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/files/FileManager.h"
#include "platform/files/PrivateFolder.h"
#include "platform/permissions/Permissions.h"

#include <QPointer>
#include <QVBoxLayout>

namespace talvorn {

using platform::SystemPermission;

// The order here is the order of the rows on the page.
const std::vector<PrivacySettings::PermissionText>& PrivacySettings::permissionTexts() {
    static const std::vector<PermissionText> texts = {
        // What X11 calls this: sending keys and moving windows through XTest in an X11 session.
        {SystemPermission::accessibility, QStringLiteral("Input control"),
         QStringLiteral("Move and switch windows, keys in Radial, paste for you, mouse wheel · Needs an X11 "
                        "session with XTest")},
        {SystemPermission::screenRecording, QStringLiteral("Screen Recording"),
         QStringLiteral("Screenshots, text from the screen, recordings, window previews in the switcher")},
        {SystemPermission::camera, QStringLiteral("Camera"), QStringLiteral("Camera preview")},
        {SystemPermission::microphone, QStringLiteral("Microphone"),
         QStringLiteral("Sound in screen recordings")},
    };
    return texts;
}

// Shown to the user as the hint of the network row, so a change in what goes online needs this
// wording changed with it.
QString PrivacySettings::onlineHint() {
    return QStringLiteral(
        "TALVORN's own update checks (version numbers, never your files), update checks for your apps, "
        "currency rates in the Launcher from the European Central Bank, AI prices and limits from a public "
        "model price catalogue and from your own AI accounts in AI Usage, online wallpaper collections, and "
        "speech models for dictation. Nothing you copy, capture or type is sent, and dictation stays on this "
        "computer unless you allow an online speech service in its options.");
}

PrivacySettings::PrivacySettings(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_page(new SettingsPage(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    platform::Platform& platform = m_model.platform();
    // The controller needs both services. Without either it stays null, and the rows show their
    // state but offer no button.
    if (platform.permissions && platform.processLauncher)
        m_controller =
            std::make_unique<SystemPermissionController>(*platform.permissions, *platform.processLauncher);

    m_permissions = new V3OptionGroup(
        QStringLiteral("Permissions"),
        QStringLiteral("TALVORN asks for a permission only when you use the feature that needs it."));
    for (const PermissionText& text : permissionTexts()) {
        auto* divider = new KitDivider;
        m_permissions->addContent(divider);
        // Dividers and rows are added in pairs, each divider above its row, because refresh
        // matches them by index.
        m_dividers.push_back(divider);
        auto* row = new PermissionRow(text.permission, text.title, text.hint, isGranted(text.permission),
                                      m_controller.get());
        m_permissions->addContent(row);
        m_rows.push_back(row);
    }
    m_page->addContent(m_permissions);

    m_data = new V3OptionGroup(QStringLiteral("Your data"), std::nullopt);
    auto* lock = new SymbolTile(QStringLiteral("lock.fill"), 16, KitSystemColors::green(), QSizeF(20, 20));
    m_dataRows.push_back(new V3OptionRow(
        QStringLiteral("Everything TALVORN measures and saves stays on this computer."), std::nullopt, lock));
    auto* network =
        new SymbolTile(QStringLiteral("network"), 16, KitSystemColors::secondaryLabel(), QSizeF(20, 20));
    m_dataRows.push_back(new V3OptionRow(QStringLiteral("It goes online only for the features you use"),
                                         onlineHint(), network));
    // The folder itself, in the desktop's file manager: what is kept, where, and that it is the user's.
    // Where no file manager takes it, the desktop's handler for folders opens it; where nothing can,
    // the row says so and names the folder, so the user can still go there.
    auto* show = new KitBorderedButton(QStringLiteral("Show in File Manager"));
    show->setObjectName(QStringLiteral("show-data-folder"));
    connect(show, &KitBorderedButton::clicked, this, &PrivacySettings::showDataFolder);
    // Given an empty hint rather than none, because showDataFolder writes its failure text there;
    // it stays hidden until there is one.
    m_dataRows.push_back(new V3OptionRow(QStringLiteral("Data folder"), QString(), show));
    m_dataRows.back()->hintText()->hide();
    m_data->addContent(m_dataRows.at(0));
    m_data->addContent(new KitDivider);
    m_data->addContent(m_dataRows.at(1));
    m_data->addContent(new KitDivider);
    // showDataFolder finds this row as number 2 of m_dataRows, so a row put before it means
    // changing that index too.
    m_data->addContent(m_dataRows.at(2));
    m_page->addContent(m_data);

    // Which permission changed is ignored: the dividers and the group's visibility depend on all
    // rows together, so the whole list is worked out again.
    if (platform.permissions)
        platform.permissions->onChanged(this, [this](SystemPermission) { refresh(); });
    // Module states count because isGranted takes the input control answer partly from the windows
    // module.
    connect(&m_model, &AppModel::moduleStatesChanged, this, &PrivacySettings::refresh);
}

// Defined here, where SystemPermissionController is a complete type, as deleting it through
// m_controller requires.
PrivacySettings::~PrivacySettings() = default;

void PrivacySettings::showDataFolder() {
    const platform::Platform& platform = m_model.platform();
    const QString folder = platform.paths.applicationSupport;
    // The file manager's answers arrive through callbacks that may outlive the tab, so they hold a
    // guarded pointer and do nothing once it is null.
    QPointer<PrivacySettings> self(this);
    // Called with no failure, it empties and hides the hint, which clears a message left by an
    // earlier press.
    const auto say = [self, folder](const std::optional<QString>& failure) {
        if (!self)
            return;
        KitText* hint = self->m_dataRows.at(2)->hintText();
        hint->setText(failure ? dataFolderFailure(*failure, folder) : QString());
        hint->setVisible(failure.has_value());
    };
    if (folder.isEmpty())
        return say(QStringLiteral("This session has no data folder."));
    // The folder is made first so that there is something to show; if that fails, its message is
    // reported and no file manager is asked.
    if (const auto made = platform::PrivateFolder::make(folder); !made)
        return say(made.error().message);
    if (!platform.fileManager)
        return say(QStringLiteral("No file manager is available in this session."));
    platform::FileManager* fileManager = platform.fileManager.get();
    fileManager->showItems({folder}, [self, say, folder, fileManager](const auto& shown) {
        // If the tab is gone, say does nothing and the second attempt is skipped, so no window
        // opens for a tab that no longer exists.
        if (shown || !self)
            return say(std::nullopt);
        // No file manager offers to show items: start one at the folder, or the desktop's handler.
        fileManager->launch(folder, [say](const auto& opened) {
            say(opened ? std::nullopt : std::optional<QString>(opened.error().message));
        });
    });
}

QString PrivacySettings::dataFolderFailure(const QString& reason, const QString& folder) {
    // The reason brings its own full stop: "No file manager is available in this session." is
    // followed directly by "It is" and the folder. Passing both to one arg call keeps a percent
    // sign in the reason from being taken for a placeholder.
    return QStringLiteral("Couldn't show the folder: %1 It is %2.").arg(reason, folder);
}

bool PrivacySettings::isGranted(SystemPermission permission) const {
    const platform::Platform& platform = m_model.platform();
    // Two sources can grant this one, and either is enough: the windows module's own state, or the
    // desktop's trust when the module is absent or reports anything but granted.
    if (permission == SystemPermission::accessibility) {
        const std::optional<ModuleState> windows = m_model.moduleState(TalvornModule::windows);
        if (windows && windows->permission == ModulePermissionState::granted)
            return true;
        return platform.accessibilityTrust && platform.accessibilityTrust->isTrusted();
    }
    // A missing permissions service and any status other than authorized both count as not
    // granted.
    return platform.permissions &&
           platform.permissions->status(permission) == platform::PermissionStatus::authorized;
}

void PrivacySettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The constructor does not call refresh, so this sets the rows' visibility for the first time
    // and later catches changes made while the tab was hidden.
    refresh();
}

bool PrivacySettings::isShown(SystemPermission permission, bool granted) {
    // An X11 session gives these two by itself and no panel can take them away, so a row would only
    // report "Allowed" for something the user never has to decide.
    const bool givenBySession =
        permission == SystemPermission::accessibility || permission == SystemPermission::screenRecording;
    // Screen recording disappears once granted and returns if it is lost; camera and microphone
    // stay listed either way.
    return !(givenBySession && granted);
}

void PrivacySettings::refresh() {
    bool anyShown = false;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        PermissionRow* row = m_rows[i];
        const bool granted = isGranted(row->permission());
        // A row whose state is unchanged returns early, so repeated refreshes do not replace its
        // button.
        row->setGranted(granted);
        const bool shown = isShown(row->permission(), granted);
        // Decided when the tab is shown, not while it is built: rows hidden before the settings window
        // first laid the group out left their room in it.
        row->setVisible(shown);
        // anyShown still describes the rows above, so the first visible row gets no divider. With
        // the first two rows hidden, the camera's divider is hidden and the microphone's is shown.
        m_dividers[i]->setVisible(shown && anyShown);
        anyShown = anyShown || shown;
    }
    // Hides the group's title along with its last row. With the present entries that does not
    // happen, as camera and microphone are always shown.
    m_permissions->setVisible(anyShown);
}

} // namespace talvorn
