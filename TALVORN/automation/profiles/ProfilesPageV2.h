#pragma once

#include "TALVORN/automation/profiles/TalvornProfilesView.h"
#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/V3Page.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvorn {

namespace platform {
class Defaults;
}

class TalvornProfileController;
struct AudioDeviceRecord;
struct AudioPreferredDevice;
struct TalvornProfile;

// The Profiles page: the saved profiles with their state, starting and ending them, four ideas that
// open the editor filled in, how profiles work, and the profiles view in a sheet with its Save or Start
// bar. Every profile state and operation is the controller's; the page only reads and calls it.
class ProfilesPageV2 final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        TalvornProfileController& controller;
        platform::Defaults& defaults;
        std::function<void()> openSound;
        std::function<void()> openKeepAwake;
    };

    static const QList<V3SectionItem>& sections();
    static const PageSheet& editorSheet();
    static const AdaptiveColor& accent();

    // One of the four ideas: its card and the profile its "Use" opens the editor with.
    struct Idea {
        QString symbol;
        QString title;
        QString text;
        std::function<TalvornProfile(const QList<AudioDeviceRecord>& devices)> make;
    };
    static const QList<Idea>& ideas();
    // The first device of `devices` that can serve the role and whose transport is not built in.
    static std::optional<AudioPreferredDevice> firstExternal(const QList<AudioDeviceRecord>& devices, bool input);
    // The row's summary: devices, what stays awake, "up to N min", joined by " · ".
    static QString summaryLine(const TalvornProfile& profile);

    ProfilesPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent = nullptr);

    V3Page& page() const { return *m_page; }
    // The sheet's view while the sheet is open.
    TalvornProfilesView* profilesView() const { return m_view; }
    QMessageBox* discardConfirmation() const { return m_discard; }

    // What the page's controls do.
    void newProfile();
    void editProfile(const TalvornProfile& profile);
    void startProfile(const QUuid& id);
    void useIdea(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void openEditor();
    std::optional<V3SheetActions> sheetActions();
    void cancelEdit();

    Dependencies m_dependencies;
    TalvornProfileController& m_controller;
    V3Page* m_page = nullptr;
    QWidget* m_hero = nullptr;
    QVBoxLayout* m_heroSlot = nullptr;
    QVBoxLayout* m_listSlot = nullptr;
    QWidget* m_list = nullptr;
    QWidget* m_newButton = nullptr;
    QPointer<TalvornProfilesView> m_view;
    QPointer<QMessageBox> m_discard;
};

} // namespace talvorn
