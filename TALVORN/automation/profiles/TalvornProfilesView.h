#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvorn {

class TalvornProfileController;
class TalvornProfileEditor;
struct TalvornProfile;

// Where the user manages profiles: what a profile does, the running one with its end time and the
// controls that end it or give up putting its audio back, the preview of a saved profile, and the
// saved profiles with their Preview, Edit and Delete. While the controller holds a draft the editor
// stands in for all of it. Every action is one call on the controller, one of the two confirmations,
// or a move to another page. Main thread.
class TalvornProfilesView final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        TalvornProfileController& controller;
        // "Open Sound" and "Open Keep Awake": the page, then the main window brought forward.
        std::function<void()> openSound;
        std::function<void()> openKeepAwake;
    };

    explicit TalvornProfilesView(Dependencies dependencies, QWidget* parent = nullptr);

    // "59 minutes", "1 minute".
    static QString durationText(qint64 minutes);
    // The duration, then "Output: …", "Input: …" and "Keep Awake" where they apply, joined by " · ".
    static QString summaryLine(const TalvornProfile& profile);

    TalvornProfileEditor* editor() const { return m_editor; }
    const std::optional<QUuid>& deleteID() const { return m_deleteID; }
    bool isLeavingAudio() const { return m_leaveAudio; }
    // The confirmation shown now, if any.
    QMessageBox* confirmation() const { return m_confirmation; }

    void askToDelete(const QUuid& id);
    void askToLeaveAudio();

private:
    void rebuild();
    QWidget* section(const QString& title, QVBoxLayout*& rows);

    Dependencies m_dependencies;
    TalvornProfileController& m_controller;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    TalvornProfileEditor* m_editor = nullptr;
    std::optional<QUuid> m_deleteID;
    bool m_leaveAudio = false;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace talvorn
