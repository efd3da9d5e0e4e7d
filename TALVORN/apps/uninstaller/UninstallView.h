#pragma once

#include "TALVORN/apps/inventory/InstalledApplication.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace talvorn {

class KitText;
class UninstallController;
class UninstallReviewView;
class V2Empty;

// The Uninstaller's page: pick an app (from the given list or the file chooser), see what it left in
// the home folder, choose what goes, confirm in the review sheet, follow the move and then read, copy
// and clear the record of the last removal. Everything it shows is the controller's state; its own is
// the picker's search text.
class UninstallView final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        UninstallController& controller;
        // The applications offered for picking; may be empty.
        QList<InstalledApplication> apps;
        // Shows paths in the file manager.
        std::function<void(const QList<QString>& paths)> reveal;
        // Lets the user choose an app's menu entry or AppImage, and answers with its path (never when
        // cancelled). Null gives a non-modal file chooser.
        std::function<void(QWidget* parent, std::function<void(QString path)> chosen)> chooseApplication;
        // Asks before clearing the record; answers true to clear. Null gives a non-modal question.
        std::function<void(QWidget* parent, std::function<void(bool clear)> answer)> confirmClear;
        // The running program's own desktop id, never offered.
        QString ownBundleID;
    };

    explicit UninstallView(Dependencies dependencies, QWidget* parent = nullptr);
    ~UninstallView() override;

    // The apps shown as tiles: none of the system's, none of this program, sorted by name, filtered by
    // the query on their names.
    static QList<InstalledApplication> pickableApps(const QList<InstalledApplication>& apps, const QString& query,
                                                    const QString& ownBundleID);

    QLineEdit* searchField() const { return m_search; }
    UninstallReviewView* reviewSheet() const;
    // The visible texts of the page, for tests and for reading the state at a glance.
    QStringList visibleTexts() const;
    QPushButton* button(const QString& title) const;

private:
    void refresh();
    void refreshPicker();
    void chooseApplication();
    void askToClear();

    Dependencies m_deps;
    QString m_query;
    QVBoxLayout* m_main = nullptr;
    QWidget* m_mainArea = nullptr;
    QWidget* m_picker = nullptr;
    QWidget* m_dynamic = nullptr;
    QWidget* m_pickerGrid = nullptr;
    QLineEdit* m_search = nullptr;
    KitText* m_noMatch = nullptr;
    QWidget* m_lower = nullptr;
    QPointer<UninstallReviewView> m_sheet;
};

} // namespace talvorn
