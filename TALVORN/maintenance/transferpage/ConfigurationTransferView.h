#pragma once

#include "TALVORN/maintenance/transfer/ConfigurationSection.h"
#include "TALVORN/maintenance/transferpage/ConfigurationPreviewSheets.h"
#include "TALVORN/shortcuts/ShortcutAssignment.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

class ConfigurationTransferController;
struct PortableConfiguration;
struct SettingsSectionApplication;
struct SettingsSectionValue;

// What the Configuration window is handed: the settings it exports, the store's folder, how to make
// its transfer controller, and the panels and reveal of this desktop (seams the tests replace).
struct ConfigurationTransferDependencies {
    platform::Defaults* defaults = nullptr;
    QString storeFolder;
    std::function<std::unique_ptr<ConfigurationTransferController>()> makeController;
    // A JSON file to open; `acceptLabel` names the panel's confirm button.
    std::function<std::optional<QString>(QWidget* parent, const QString& acceptLabel)> chooseJSONFile;
    std::function<std::optional<QString>(QWidget* parent)> chooseFolder;
    // A desktop entry (".desktop") among this computer's applications.
    std::function<std::optional<QString>(QWidget* parent)> chooseApplication;
    ConfigurationExportPreview::ChooseSaveFile chooseSaveFile;
    std::function<void(const QString& folder)> reveal;
    // The shortcuts of the other owners of global shortcuts, which a Rectangle shortcut must not take.
    std::function<QList<ShortcutAssignment>()> migrationPeers;
};

// The Configuration window's page: export chosen sections as a shared file, review a shared file or a
// local recovery copy section by section, map what a shared file names onto this computer, keep
// recovery copies, and prepare an import for the next launch. Everything that reads or writes goes
// through the page's own transfer controller, made once with the page; the page keeps only what it
// shows (the export choice, an open sheet or confirmation, its own failure line).
class ConfigurationTransferView final : public QWidget {
    Q_OBJECT

public:
    static inline const QString identifier = QStringLiteral("configuration");
    static constexpr QSize defaultSize{1020, 840};
    static constexpr QSize minimumContentSize{840, 640};

    explicit ConfigurationTransferView(ConfigurationTransferDependencies dependencies,
                                       QWidget* parent = nullptr);
    ~ConfigurationTransferView() override;

    ConfigurationTransferController& controller() const { return *m_controller; }
    const QSet<ConfigurationSection>& exportSections() const { return m_exportSections; }
    const std::optional<QString>& exportError() const { return m_exportError; }
    const std::optional<QUuid>& deleteID() const { return m_deleteID; }
    // The line at the top: the page's own failure, else the controller's.
    std::optional<QString> pageMessage() const;
    QScrollArea* scrollArea() const { return m_scroll; }
    // The anchor the page last scrolled to ("configuration-top" or "configuration-review").
    const QString& lastScrollAnchor() const { return m_lastAnchor; }
    ConfigurationExportPreview* exportPreview() const { return m_exportPreview; }
    ConfigurationSettingsPreview* settingsPreview() const { return m_settingsPreview; }
    QMessageBox* confirmation() const { return m_confirmation; }

    // The page's actions, as its buttons run them.
    void previewExport();
    void openSharedFile();
    void openRectangleFile();
    void previewSelectedSettings();
    void askToPrepare();
    void askToDelete(const QUuid& id);
    void refreshMappingChoices();

    static QString prepareMessage(bool rectangle, bool restoring);

private:
    void stateChanged();
    void rebuild();
    void scrollTo(const QString& anchor);
    void setExportError(std::optional<QString> error);
    void openForReview(const QString& acceptLabel, bool rectangle);
    void updateReviewActions();

    QWidget* preparedGroup();
    QWidget* reviewGroup();
    QWidget* sharedGroup();
    QWidget* rectangleGroup();
    QWidget* recoveryGroup();
    void addMappingOverview(QVBoxLayout& layout, const PortableConfiguration& file);
    // The applications and typed values the rules of a shared file ask for, rule by rule.
    void addRuleRows(QVBoxLayout& layout, const QList<SettingsSectionApplication>& applications,
                     const QList<SettingsSectionValue>& values);

    ConfigurationTransferDependencies m_dependencies;
    std::unique_ptr<ConfigurationTransferController> m_controller;
    QSet<ConfigurationSection> m_exportSections;
    std::optional<QString> m_exportError;
    std::optional<QUuid> m_deleteID;
    bool m_revealReviewAfterLoad = false;
    bool m_wasBusy = false;
    bool m_hadPreparedRecord = false;
    bool m_missingAppsOpen = false;
    QString m_lastAnchor;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_title = nullptr;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_review;
    QPointer<QPushButton> m_prepareButton;
    QPointer<QLabel> m_footnote;
    QPointer<ConfigurationExportPreview> m_exportPreview;
    QPointer<ConfigurationSettingsPreview> m_settingsPreview;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace talvorn
