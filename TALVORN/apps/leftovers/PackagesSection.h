#pragma once

#include <QWidget>

class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace talvorn {

class AppsExtrasController;

// The package manager's section: how many apps and tools it installed, which it can update (one or
// all), what a cleanup frees, and uninstalling an app after a confirmation. Every button is one
// controller command; all are disabled while one runs.
class PackagesSection final : public QWidget {
    Q_OBJECT

public:
    explicit PackagesSection(AppsExtrasController& controller, QWidget* parent = nullptr);

    QString summary() const;
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* updateAllButton() const { return m_updateAll; }
    QPushButton* cleanUpButton() const { return m_cleanUp; }
    QMessageBox* askToUninstall(const QString& name);

private:
    void rebuild();

    AppsExtrasController& m_controller;
    QLabel* m_summary;
    QLabel* m_message;
    QPushButton* m_refresh;
    QPushButton* m_updateAll;
    QPushButton* m_cleanUp;
    QVBoxLayout* m_listHost;
    QWidget* m_list = nullptr;
};

} // namespace talvorn
