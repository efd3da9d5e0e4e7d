#pragma once

#include <QWidget>

namespace talvorn {

class WindowManagementModel;
class WindowAccessView;
class WindowInventoryView;

// The "All Open Windows" sheet of the Windows page: the window management module's access state, the
// outcome of its last window action, and every window it can see with a row of actions each. Main
// thread.
class WindowListSheet final : public QWidget {
    Q_OBJECT

public:
    // `model` must outlive the sheet.
    explicit WindowListSheet(WindowManagementModel& model, QWidget* parent = nullptr);

    WindowAccessView* accessView() const { return m_access; }
    WindowInventoryView* inventory() const { return m_inventory; }

private:
    WindowAccessView* m_access;
    WindowInventoryView* m_inventory;
};

} // namespace talvorn
