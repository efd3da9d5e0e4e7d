#pragma once

#include "TALVORN/launcher/teleprompter/TeleprompterImport.h"

#include <QFutureWatcher>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QListWidget;

class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStackedWidget;

namespace talvorn {

class TeleprompterController;

// The Teleprompter page: the library of scripts (new, imported by a chooser or a drop, edited,
// deleted), Start and Stop, and the strip's settings. It owns no data: everything is the controller's,
// save the selected script and the one awaiting delete confirmation.
class TeleprompterPage final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        TeleprompterController& controller;
        // Asks for script files and answers them through the callback (never with an empty list); empty:
        // the page's own file dialog, opened without blocking.
        std::function<void(QWidget* parent, std::function<void(QList<QUrl>)> chosen)> chooseFiles = {};
    };

    explicit TeleprompterPage(Dependencies dependencies, QWidget* parent = nullptr);
    ~TeleprompterPage() override;

    static constexpr int importLimit = 10;
    // "under a minute", or "about N min" for `words` at `wordsPerMinute`.
    static QString readingTime(qsizetype words, qint64 wordsPerMinute);
    static QString rowDetail(qsizetype words, qint64 wordsPerMinute);

    const std::optional<QUuid>& selection() const { return m_selection; }
    void select(const std::optional<QUuid>& id);
    const std::optional<QUuid>& confirmingDelete() const { return m_confirmingDelete; }
    void newScript();
    void chooseFiles();
    // Reads the first ten URLs off the main thread, adds what reads, and reports every file that did
    // not; `done` gets whether a script was added.
    void importFiles(const QList<QUrl>& urls, std::function<void(bool added)> done = {});
    bool isImporting() const { return m_importing; }
    void askToDelete(const QUuid& id);
    void deleteConfirmed();
    void startOrStop();

    QListWidget* list() const { return m_list; }
    QPlainTextEdit* editor() const { return m_editor; }
    QPushButton* startButton() const { return m_start; }
    QLabel* messageLine() const { return m_message; }
    QLabel* speedLabel() const { return m_speedLabel; }
    QSlider* speedSlider() const { return m_speed; }
    QCheckBox* checkbox(const QString& title) const;
    QMessageBox* deleteConfirmation() const { return m_confirmation; }
    bool showsEmptyState() const;

signals:
    void importFinished(bool added);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refreshList();
    void refreshDetail();
    void refreshSettings();
    void refreshMessage();
    void buildEditor();

    Dependencies m_deps;
    std::optional<QUuid> m_selection;
    std::optional<QUuid> m_confirmingDelete;
    std::optional<QUuid> m_editorFor;
    bool m_importing = false;
    QListWidget* m_list = nullptr;
    QStackedWidget* m_detail = nullptr;
    QWidget* m_editorArea = nullptr;
    QLabel* m_editorLine = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_start = nullptr;
    QLabel* m_speedLabel = nullptr;
    QSlider* m_speed = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QSlider* m_size = nullptr;
    QList<QCheckBox*> m_checks;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace talvorn
