#pragma once

#include "TALVORN/windows/switcher/SwitcherApplication.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class QVBoxLayout;

namespace talvorn {

class KitBorderedButton;
class KitText;

// The editor of the applications that window management leaves alone: one row per excluded
// application with "Include", a menu of the running applications to exclude, and a chooser of an
// application's desktop entry. It stores nothing: every changed set goes to `update`, and the host
// decides whether it takes effect and hands the new set back with setExcluded.
class ApplicationExclusionsView final : public QWidget {
public:
    using Update = std::function<void(const QSet<QString>& excluded)>;
    using Running = std::function<QList<SwitcherApplication>()>;
    // Asks the user for an application's desktop entry; the chosen file, or none when cancelled.
    using Chooser = std::function<std::optional<QString>()>;

    ApplicationExclusionsView(QSet<QString> excluded, Update update, Running running, Chooser chooser = {},
                              QWidget* parent = nullptr);

    void setExcluded(QSet<QString> excluded);
    QSet<QString> excluded() const { return m_excluded; }

    // Running applications by name, numbers by value, case ignored; equal names keep their order.
    void refreshApplications();
    QList<SwitcherApplication> applications() const { return m_applications; }
    void include(const QString& identifier);
    void exclude(const SwitcherApplication& application);
    void chooseApplication();
    // The desktop entry the user picked: its id is excluded; a file that is no desktop entry says so.
    void importChosen(const QString& path);

    // The name of the first listed application with that identifier, else the identifier itself.
    QString displayName(const QString& identifier) const;
    // The running applications with an identifier that is not excluded yet.
    QList<SwitcherApplication> eligible() const;
    // The excluded identifiers in the order of their rows.
    QStringList rowIdentifiers() const;
    QMenu* excludeMenu() const { return m_menu; }
    std::optional<QString> error() const { return m_error; }
    KitText* errorText() const { return m_errorText; }

private:
    void rebuild();

    QSet<QString> m_excluded;
    Update m_update;
    Running m_running;
    Chooser m_chooser;
    QList<SwitcherApplication> m_applications;
    std::optional<QString> m_error;
    QVBoxLayout* m_rows;
    QMenu* m_menu;
    KitText* m_errorText;
};

} // namespace talvorn
