#pragma once

#include "TALVORN/clipboard/store/ClipboardImportError.h"
#include "TALVORN/clipboard/store/ClipboardImportPreview.h"

#include <QFuture>
#include <QWidget>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace talvorn {

class ClipboardHistoryImporting;
class RaycastExportDecoding;

// The sheet in which the user brings clipboard history over from Maccy, Alfred, Clipy or a Raycast
// export: which sources are here, a read into a preview, what the preview holds, and the import
// handed to the clipboard controller. Main thread; reads run on the thread pool.
class ClipboardImportSheet final : public QWidget {
    Q_OBJECT

public:
    using Read = std::expected<ClipboardImportPreview, ClipboardImportError>;

    struct Environment {
        // Where the other applications' folders are looked for, and where private copies are made.
        QString home;
        QString temporaryFolder;
        std::shared_ptr<const RaycastExportDecoding> raycast;
        // Asks the user for one file, under the panel title `title`; nothing when cancelled. By default
        // a modal open panel.
        std::function<std::optional<QString>(QWidget* parent, const QString& title)> chooseFile;
        // Seconds since 2001-01-01 UTC; by default the system clock.
        std::function<double()> now;
        // Starts `read` away from the main thread; the future may have ended by the time it is
        // answered. By default the thread pool.
        std::function<QFuture<Read>(std::function<Read()> read)> runRead = {};
    };

    ClipboardImportSheet(ClipboardHistoryImporting& clipboard, std::function<void()> close, Environment environment,
                         QWidget* parent = nullptr);
    ~ClipboardImportSheet() override;

    void readHistory(ClipboardImportSource source);
    // Reads a database of `source` that the user chooses: a copy brought over from another computer,
    // where its own location is never found here.
    void readChosenDatabase(ClipboardImportSource source);
    void chooseExport();
    void readRaycastExport();
    void importPreview();
    void finishImport(qint64 added);

    std::optional<ClipboardImportSource> source() const { return m_source; }
    bool isReading() const { return m_reading; }
    const std::optional<ClipboardImportPreview>& preview() const { return m_preview; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool isImporting() const { return m_importing; }
    const std::optional<QString>& raycastFile() const { return m_raycastFile; }
    QString passphrase() const;

    // Draws the state again; the sources' presence is asked anew.
    void refresh();

signals:
    // The state changed and has been drawn.
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SourceRow;
    void build();
    void applyRead(ClipboardImportSource source, const Read& result);
    void readDatabase(ClipboardImportSource source, std::optional<QString> chosenPath);

    ClipboardHistoryImporting& m_clipboard;
    std::function<void()> m_close;
    Environment m_environment;

    std::optional<ClipboardImportSource> m_source;
    bool m_reading = false;
    std::optional<ClipboardImportPreview> m_preview;
    std::optional<QString> m_problem;
    bool m_importing = false;
    std::optional<QString> m_raycastFile;

    QList<SourceRow*> m_rows;
    QLabel* m_raycastDetail = nullptr;
    QPushButton* m_chooseExport = nullptr;
    QWidget* m_passphraseRow = nullptr;
    QLineEdit* m_passphrase = nullptr;
    QPushButton* m_readExport = nullptr;
    QWidget* m_problemRow = nullptr;
    QLabel* m_problemText = nullptr;
    QWidget* m_divider = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_detail = nullptr;
    QPushButton* m_import = nullptr;
};

} // namespace talvorn
