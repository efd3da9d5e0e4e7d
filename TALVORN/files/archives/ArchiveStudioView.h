#pragma once

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace talvorn {

class ArchiveController;
class KitBorderedButton;
class KitSegmentedControl;
class KitText;
class StudioDone;
class StudioFiles;
class StudioSaveBar;
class V2Empty;

// The one-screen page of the Archives tool: one drop area takes files and folders (they become one
// new ZIP) or one archive (listed, then extracted into a new folder), with the output next to the
// first dropped item unless another folder is chosen. It keeps no archive state: everything shown is
// read from the controller, and every control calls it. Main thread only.
class ArchiveStudioView final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        ArchiveController& controller;
        // Switches the Archives module on.
        std::function<void()> turnOn;
        // The panels; tests replace them. Empty list / none: the user cancelled.
        std::function<QStringList(QWidget* parent)> chooseSources = {};
        std::function<std::optional<QString>(QWidget* parent)> chooseFolder = {};
        // Makes the done card's "Add to Shelf…"; null: the card offers none.
        std::function<QWidget*()> addToShelf = {};
    };

    explicit ArchiveStudioView(Dependencies dependencies, QWidget* parent = nullptr);

    // Takes dropped or chosen items; ignored while the module is off or a job runs.
    void receive(const QStringList& paths);
    bool isEmpty() const;

    // For tests and the shots: the parts as they are shown.
    StudioFiles* dropArea() const { return m_drop; }
    StudioSaveBar* saveBar() const { return m_saveBar; }
    V2Empty* offNotice() const { return m_offNotice; }
    QWidget* passwordQuestion() const { return m_passwordQuestion; }
    QWidget* contentsStep() const { return m_contentsStep; }
    QWidget* compressionStep() const { return m_compressionStep; }
    StudioDone* doneCard() const { return m_done; }
    QWidget* cleanupNotice() const { return m_cleanup; }
    QString summaryText() const;
    QStringList rowTexts() const;
    QString moreText() const;
    QString skippedText() const;


Q_SIGNALS:
    // The "Every detail" link: the same screen shows the classic page instead.
    void classicRequested();

private:
    void prepare(const QStringList& paths, const QString& folder);
    void chooseSources();
    void chooseDestination();
    void clear();
    void refresh();
    void refreshLoaded();
    void fillRows(const QList<std::pair<QString, std::optional<qint64>>>& files, qint64 count, bool encryptedMark,
                  const QList<bool>& encrypted);
    QWidget* makePasswordField(QLineEdit*& field);

    ArchiveController& m_controller;
    Dependencies m_dependencies;

    V2Empty* m_offNotice = nullptr;
    StudioFiles* m_drop = nullptr;
    KitText* m_summary = nullptr;
    KitBorderedButton* m_clear = nullptr;
    QScrollArea* m_tileScroll = nullptr;
    QWidget* m_tiles = nullptr;
    QHBoxLayout* m_tileRow = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowColumn = nullptr;
    KitText* m_more = nullptr;
    KitText* m_skipped = nullptr;
    QWidget* m_passwordQuestion = nullptr;
    QLineEdit* m_questionField = nullptr;
    KitBorderedButton* m_open = nullptr;
    QWidget* m_otherOptions = nullptr;
    QWidget* m_passwordStep = nullptr;
    QLineEdit* m_stepField = nullptr;
    QWidget* m_contentsStep = nullptr;
    QCheckBox* m_alwaysFolder = nullptr;
    QCheckBox* m_trash = nullptr;
    QWidget* m_compressionStep = nullptr;
    KitSegmentedControl* m_compression = nullptr;
    StudioSaveBar* m_saveBar = nullptr;
    StudioDone* m_done = nullptr;
    QWidget* m_cleanup = nullptr;
    KitText* m_cleanupText = nullptr;

    // What the loaded view shows, so its rows are made again only when another input arrives.
    QString m_loadedKey;
};

} // namespace talvorn
