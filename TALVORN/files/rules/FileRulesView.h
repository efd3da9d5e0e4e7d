#pragma once

#include "TALVORN/files/rules/FileRuleController.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace talvorn::files {

// The File Rules page: the saved rules, the four steps of the rule editor, the preview of a
// simulation, the review sheet, the progress of an operation, the status line and the last run's
// result. It keeps no rule state of its own; every change goes through the controller.
class FileRulesView final : public QWidget {
public:
    struct Dependencies {
        FileRuleController& controller;
        // Puts text on the clipboard; answers whether it was accepted.
        std::function<bool(const QString&)> copyText = {};
        // The folder panel, shown without blocking; tests replace it. `done` receives the chosen path.
        std::function<void(QWidget* parent, bool watched, std::function<void(const QString&)> done)> chooseFolder = {};
        // The three confirmations, shown without blocking; tests replace them.
        std::function<void(QWidget* parent, const QString& title, const QString& text, const QString& confirm,
                           bool destructive, std::function<void()> confirmed)>
            confirm = {};
    };

    explicit FileRulesView(Dependencies dependencies, QWidget* parent = nullptr);
    ~FileRulesView() override;

    // For tests: the open review sheet, if any.
    QDialog* reviewSheet() const { return m_sheet; }
    // The home folder abbreviated to "~".
    static QString displayPath(const QString& path);

private:
    struct Editor;
    void build();
    void sync();
    void syncEditor();
    void rebuildRuleStrip();
    void rebuildPreview();
    void rebuildResult();
    void syncSheet();
    void chooseFolder(bool watched);
    void askToConfirm(const QString& title, const QString& text, const QString& confirm, bool destructive,
                      std::function<void()> confirmed);
    QWidget* folderRow(bool watched, QLabel** path, QPushButton** button);

    Dependencies m_deps;
    FileRuleController& m_controller;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_off = nullptr;
    QWidget* m_notLoaded = nullptr;
    QPushButton* m_loadAgain = nullptr;
    QWidget* m_loaded = nullptr;
    QHBoxLayout* m_chips = nullptr;
    QPushButton* m_newRule = nullptr;
    QToolButton* m_more = nullptr;
    QWidget* m_watchStrip = nullptr;
    QVBoxLayout* m_watchHolder = nullptr;
    std::unique_ptr<Editor> m_editor;
    QWidget* m_preview = nullptr;
    QVBoxLayout* m_previewHolder = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_unsaved = nullptr;
    QPushButton* m_tryAgain = nullptr;
    QWidget* m_result = nullptr;
    QVBoxLayout* m_resultHolder = nullptr;
    QPointer<QDialog> m_sheet;
    std::optional<QUuid> m_sheetReview;
    std::optional<QUuid> m_shownSimulation;
    std::optional<QUuid> m_shownReport;
    QString m_shownWatch;
    bool m_syncing = false;
};

} // namespace talvorn::files
