#pragma once

#include "TALVORN/files/duplicates/DuplicateModel.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace talvorn {

class DuplicateController;

// The Storage page's own screen for clearing duplicates: pick a place, every set of identical files
// gets a copy to keep by a rule or by the user's click, and one confirmed step moves every other
// copy to the Trash through the controller, which checks each copy and its keeper again. Keeps its
// keep choices to itself: the Duplicate Finder page's choices are neither read nor changed.
class DuplicatesWorkspace final : public QWidget {
public:
    struct Place {
        QString title;
        QString path;
    };
    struct Dependencies {
        DuplicateController& controller;
        // Downloads, Documents, Desktop, Pictures and Home, in that order. The folder chooser and
        // the move's confirmation are the controller's, the same as the Duplicate Finder page's.
        QList<Place> places;
    };
    static constexpr int pageSize = 40;

    explicit DuplicatesWorkspace(Dependencies dependencies, QWidget* parent = nullptr);

    // The user's standard places on this computer.
    static QList<Place> standardPlaces();

    DuplicateKeepRule rule() const { return m_rule; }
    void setRule(DuplicateKeepRule rule);
    int limit() const { return m_limit; }
    bool working() const { return m_working; }
    QList<DuplicateGroup> sortedGroups() const;
    qint64 extraCopyCount() const;
    // One entry per set: the user's click, else the rule's pick.
    QHash<QString, QString> keepPlan() const;
    // Bytes of the copies the plan moves: sets whose planned copy is one of theirs.
    qint64 plannedBytes() const;
    void pickPlace(const QString& path);
    void choose(const DuplicateGroup& group, const DuplicateFile& file);
    void showMore();
    // Asks, then moves every extra copy of the plan: the controller's one confirmed move.
    void requestMove();
    // Choose Folder…: the controller's chooser, then a scan of the folder.
    void chooseFolder();
    QString confirmationTitle() const;
    QString confirmationMessage() const;
    // The texts the workspace shows now.
    QStringList shownTexts() const;

private:
    void refresh();
    void rebuild();
    QWidget* setCard(const DuplicateGroup& group, const std::optional<QString>& keeper);

    Dependencies m_deps;
    DuplicateKeepRule m_rule = DuplicateKeepRule::oldest;
    QHash<QString, QString> m_chosen;
    bool m_working = false;
    int m_limit = pageSize;
    QList<QPushButton*> m_pills;
    QPushButton* m_chooseFolder = nullptr;
    QWidget* m_scanning = nullptr;
    QLabel* m_phase = nullptr;
    QLabel* m_counts = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QLabel* m_message = nullptr;
    QComboBox* m_rulePicker = nullptr;
    QPushButton* m_move = nullptr;
};

} // namespace talvorn
