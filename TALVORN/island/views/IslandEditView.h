#pragma once

#include "TALVORN/island/views/IslandViewServices.h"
#include "TALVORN/island/views/NotchLayoutDraft.h"

#include <QList>
#include <QWidget>
#include <functional>

class QLabel;

namespace talvorn {

class IslandButton;
class IslandEditChip;

// The layout editor inside the open island: chips for the pages, the activities beside the notch and
// the drop tiles, all changing a draft made from the saved options when the editor opens. Done writes
// the draft back in one change and ends editing, unless the change is refused: then the editor stays
// with the reason and the draft. Cancel drops the draft; "All settings…" closes the island and opens the
// Notch page.
class IslandEditView final : public QWidget {
public:
    // `endEditing` leaves the editor for the page it came from; `closeIsland` closes the whole island.
    IslandEditView(const IslandViewServices& services, std::function<void()> endEditing,
                   std::function<void()> closeIsland, QWidget* parent = nullptr);

    const NotchLayoutDraft& draft() const { return m_draft; }
    // The chips of one section, in order: 0 pages, 1 activities, 2 drop tiles.
    QList<IslandEditChip*> chips(int section) const;
    IslandButton* doneButton() const { return m_done; }
    IslandButton* cancelButton() const { return m_cancel; }
    IslandButton* allSettingsButton() const { return m_allSettings; }
    // The reason a Done was refused; hidden until one is.
    QLabel* problem() const { return m_problem; }

    void done();
    void cancel();

private:
    void rebuild();
    void change(const std::function<void(NotchLayoutDraft&)>& operation);

    IslandViewServices m_services;
    std::function<void()> m_endEditing;
    std::function<void()> m_closeIsland;
    NotchLayoutDraft m_draft;
    QList<QWidget*> m_flows;
    QLabel* m_problem;
    IslandButton* m_done;
    IslandButton* m_cancel;
    IslandButton* m_allSettings;
};

} // namespace talvorn
