#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace talvorn {

class KitBorderedButton;
class KitPicker;
class KitText;
class StatisticsArchiveController;
class StatisticsController;
class V2Button;
class V3Card;
class V3OptionGroup;
class V3OptionRow;

// Where the user switches the long-term statistics archive on and keeps it working: before any folder is
// known a card that starts recording into the default history folder or a folder the user picks; then
// the recording switch, the retention and the folder; below them the archive's error with its retry,
// and the last failed folder choice. The recording wish and the retention are statistics options,
// written through the statistics controller; folder choices go to the archive controller. Shortening
// the retention asks first when saved summaries would be deleted. Main thread.
class StatisticsArchiveSettingsView final : public QWidget {
    Q_OBJECT
public:
    static inline const QString defaultFolderFailedMessage =
        QStringLiteral("TALVORN couldn't make its history folder. Choose a folder instead.");
    static inline const QString chooserFailedMessage =
        QStringLiteral("The folder could not be selected. Try again.");
    static inline const QString folderRefusedMessage =
        QStringLiteral("This folder could not be selected. Choose an accessible folder on a local disk.");

    // The chooser's answer: nothing when it failed, an empty location when the user cancelled.
    using FolderChoice = std::optional<std::optional<QUrl>>;

    StatisticsArchiveSettingsView(StatisticsController& statistics, StatisticsArchiveController& archive,
                                  QWidget* parent = nullptr);
    ~StatisticsArchiveSettingsView() override;

    // Replaces the desktop's folder chooser (tests).
    void setFolderChooser(std::function<FolderChoice(QWidget* parent)> chooser) {
        m_chooseFolder = std::move(chooser);
    }
    const std::optional<QString>& folderError() const { return m_folderError; }
    // The open question before a shorter retention deletes saved summaries, if any.
    QMessageBox* retentionQuestion() const { return m_retentionQuestion; }

    void startRecording();
    void chooseFolder();
    void folderChosen(const FolderChoice& choice);
    // Asks first when saved summaries would go.
    void chooseRetention(qint64 days);

private:
    void refresh();
    void setRecordsHistory(bool on);
    void setArchiveDays(qint64 days);
    void setFolderError(const std::optional<QString>& message);

    StatisticsController& m_statistics;
    StatisticsArchiveController& m_archive;
    std::function<FolderChoice(QWidget*)> m_chooseFolder;
    std::optional<QString> m_folderError;
    V3Card* m_startCard = nullptr;
    V2Button* m_start = nullptr;
    KitBorderedButton* m_useAnother = nullptr;
    V3OptionGroup* m_recording = nullptr;
    V3OptionRow* m_recordSwitch = nullptr;
    KitPicker* m_retention = nullptr;
    V3OptionRow* m_folderRow = nullptr;
    QLabel* m_busy = nullptr;
    KitBorderedButton* m_change = nullptr;
    QWidget* m_errorRow = nullptr;
    KitText* m_errorText = nullptr;
    KitBorderedButton* m_retrySave = nullptr;
    KitBorderedButton* m_retryOpening = nullptr;
    QWidget* m_folderErrorRow = nullptr;
    KitText* m_folderErrorText = nullptr;
    QPointer<QMessageBox> m_retentionQuestion;
};

} // namespace talvorn
