#pragma once

#include "TALVORN/power/awakerules/KeepAwakeRuleConfiguration.h"
#include "TALVORN/power/ruleviews/KeepAwakeRuleEditor.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QMenu;

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace talvorn {


class KeepAwakeTriggerController;

// The card of the automatic keep-awake rules: their state, one row per rule, and every change the
// user makes to them, each sent to the rule controller. The view keeps presentation state only and
// redraws whenever the controller publishes a change. Main thread only.
class KeepAwakeRulesView final : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 largestImport = 131'072;

    KeepAwakeRulesView(KeepAwakeTriggerController& controller, KeepAwakeRuleSources sources,
                       QWidget* parent = nullptr);
    ~KeepAwakeRulesView() override;

    // The actions behind the buttons, menus and panels.
    void newRule();
    void editRule(const KeepAwakeRule& rule);
    void duplicateRule(const KeepAwakeRule& rule);
    void requestDelete(const KeepAwakeRule& rule);
    void togglePaused();
    // Encodes the rule set and opens the save panel; false when nothing could be encoded.
    bool prepareExport();
    // Writes the prepared bytes where the save panel pointed; a failure is shown below the list.
    void writeExport(const QString& path);
    // Reads a chosen file; an acceptable rule set waits for the user's confirmation.
    void importFile(const QString& path);
    void requestReset();
    void retryMonitoring();

    // The copy a duplicate stores: a new id, switched off, "<first 70 characters> Copy".
    static KeepAwakeRule duplicateOf(const KeepAwakeRule& rule);

    // Presentation state, for the page that embeds the view and for tests.
    KeepAwakeRuleEditor* editor() const { return m_editor; }
    QMessageBox* confirmation() const { return m_confirmation; }
    const std::optional<KeepAwakeRule>& ruleToDelete() const { return m_ruleToDelete; }
    const std::optional<KeepAwakeRuleConfiguration>& pendingImport() const { return m_pendingImport; }
    const std::optional<QString>& transferMessage() const { return m_transferMessage; }
    const QByteArray& document() const { return m_document; }

private:
    void rebuild();
    QWidget* ruleRow(const KeepAwakeRule& rule);
    void fillRuleMenu(QMenu& menu, const KeepAwakeRule& rule);
    void chooseExportPath();
    void chooseImportFile();
    void confirm(const QString& title, const QString& text, const QString& action, bool destructive,
                 std::function<void()> accepted, std::function<void()> closed);

    KeepAwakeTriggerController& m_controller;
    KeepAwakeRuleSources m_sources;
    QPointer<KeepAwakeRuleEditor> m_editor;
    std::optional<KeepAwakeRule> m_ruleToDelete;
    QByteArray m_document;
    std::optional<KeepAwakeRuleConfiguration> m_pendingImport;
    std::optional<QString> m_transferMessage;
    QPointer<QMessageBox> m_confirmation;

    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
};

} // namespace talvorn
