#pragma once

#include <QWidget>

class QVBoxLayout;

namespace talvorn {

class KitText;
class VirtualDisplayController;

// The virtual displays: the listed ones with their Remove buttons, and, in the sheet, what they are
// for and one Add per preset. Redraws in place when the controller publishes. Main thread.
class VirtualDisplaysPanel final : public QWidget {
    Q_OBJECT

public:
    enum class Kind {
        // The page's section: only the list, and nothing at all while none exists.
        section,
        // The sheet: the uses, the list, the presets and the message.
        sheet,
    };

    VirtualDisplaysPanel(VirtualDisplayController& controller, Kind kind, QWidget* parent = nullptr);

private:
    void refresh();

    VirtualDisplayController& m_controller;
    Kind m_kind;
    QVBoxLayout* m_rows;
    KitText* m_message = nullptr;
};

} // namespace talvorn
