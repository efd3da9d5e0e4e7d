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
    QWidget* passwordQuestion() const { return m_passwordQuestion.step; }
    // Gives the keys to the password field shown, if one is: what going to this tool does while it asks.
    void focusAskedPassword();
    QWidget* contentsStep() const { return m_contents.step; }
    QWidget* compressionStep() const { return m_compression.step; }
    StudioDone* doneCard() const { return m_done; }
    QWidget* cleanupNotice() const { return m_cleanup.row; }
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
    // The loaded items: one tile each, then one row a file and the lines under the rows.
    struct Tiles {
        QScrollArea* scroll = nullptr;
        QHBoxLayout* row = nullptr;
    };
    Tiles m_tiles;
    struct Rows {
        QWidget* panel = nullptr;
        QVBoxLayout* column = nullptr;
        KitText* more = nullptr;
        KitText* skipped = nullptr;
    };
    Rows m_rows;

    // The password an archive asks for: a question before it opens, then a step among its options.
    struct PasswordField {
        QWidget* step = nullptr;
        QLineEdit* field = nullptr;
    };
    PasswordField m_passwordQuestion;
    KitBorderedButton* m_open = nullptr;
    QWidget* m_otherOptions = nullptr;
    PasswordField m_passwordStep;
    struct Contents {
        QWidget* step = nullptr;
        QCheckBox* alwaysFolder = nullptr;
        QCheckBox* trash = nullptr;
    };
    Contents m_contents;
    struct Compression {
        QWidget* step = nullptr;
        KitSegmentedControl* control = nullptr;
    };
    Compression m_compression;

    StudioSaveBar* m_saveBar = nullptr;
    StudioDone* m_done = nullptr;
    struct Cleanup {
        QWidget* row = nullptr;
        KitText* text = nullptr;
    };
    Cleanup m_cleanup;

    // What the loaded view shows, so its rows are made again only when another input arrives.
    QString m_loadedKey;
};

} // namespace talvorn
