#pragma once

#include "TALVORN/windows/switcher/SwitcherApplication.h"

#include <QFutureWatcher>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace talvorn {

class KitText;
class V3OptionGroup;
class WindowSwitcherController;

// Edits one of the switcher's two lists of applications: those it never lists, or those it lists
// without a preview. One row per identifier with a button that takes it out, a menu of the running
// applications to add, and a chooser of any application's desktop entry. It keeps no copy of the list:
// every change goes through the controller, which checks and stores it, and the section shows what the
// controller publishes. Main thread.
class SwitcherApplicationRuleSection final : public QWidget {
    Q_OBJECT
public:
    enum class Rule { exclude, hidePreview };
    // Asks the user for an application's desktop entry with `prompt` on the accepting button; the chosen
    // file, or none when cancelled.
    using Chooser = std::function<std::optional<QString>(const QString& prompt)>;

    static constexpr qsizetype largestDesktopEntry = 256 * 1024;
    static inline const QString selectionFailure = QStringLiteral(
        "The selected application has no usable bundle identifier. Choose another application.");

    // A file dialog over the desktop's application entries when `chooser` is empty.
    SwitcherApplicationRuleSection(WindowSwitcherController& controller, Rule rule, Chooser chooser = {},
                                   QWidget* parent = nullptr);
    ~SwitcherApplicationRuleSection() override;

    static QString title(Rule rule);
    static QString addLabel(Rule rule);
    static QString prompt(Rule rule);
    static QString removeLabel(Rule rule);
    static QString footer(Rule rule);

    Rule rule() const { return m_rule; }
    // The rule's list as the controller publishes it (an absent preview list reads as empty).
    QSet<QString> bundleIDs() const;
    // The running applications that can still be added: one per identifier (the first listed), none
    // without an identifier or already in the list.
    QList<SwitcherApplication> availableApplications() const;
    // The name of the first running application with exactly that identifier, else the identifier.
    QString displayName(const QString& bundleID) const;
    void add(const QString& bundleID);
    void remove(const QString& bundleID);
    // Asks for an application's desktop entry and adds its identifier.
    void chooseApplication();
    // Reads the chosen desktop entry off the main thread, then adds its identifier or explains why not;
    // none (cancelled) does nothing.
    void finishChoosing(const std::optional<QString>& path);
    const std::optional<QString>& selectionError() const { return m_selectionError; }
    void dismissSelectionError();

    // The identifiers in the order of their rows.
    QStringList rowIdentifiers() const;
    QPushButton* addButton() const { return m_addButton; }
    QMenu* addMenu() const { return m_addMenu; }
    QPushButton* chooseButton() const { return m_chooseButton; }
    KitText* footerText() const;
    // The alert while a chosen application could not be used; null otherwise.
    QMessageBox* alert() const;

Q_SIGNALS:
    // A chosen desktop entry was read and either added or refused.
    void choosingFinished();

private:
    void refresh();
    void modify(const QString& bundleID, bool insert);
    void showSelectionError(const QString& message);

    WindowSwitcherController& m_controller;
    Rule m_rule;
    Chooser m_chooser;
    std::optional<QString> m_selectionError;
    V3OptionGroup* m_group;
    QVBoxLayout* m_rows;
    QStringList m_rowIdentifiers;
    QPushButton* m_addButton;
    QMenu* m_addMenu;
    QPushButton* m_chooseButton;
    QPointer<QMessageBox> m_alert;
    QFutureWatcher<std::optional<QString>> m_reading;
};

} // namespace talvorn
