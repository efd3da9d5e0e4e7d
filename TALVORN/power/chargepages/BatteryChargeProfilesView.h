#pragma once

#include "TALVORN/power/charge/NamedChargeProfile.h"
#include "TALVORN/power/chargepages/BatteryChargeProfileEditor.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QMenu;
class QVBoxLayout;

namespace talvorn {

class ChargeControlController;

// The charging profile chooser of the charging page: the saved profiles with the selected one, Edit,
// New and Delete, and the last profile failure. It keeps only its open editor and confirmation; every
// change is one call on the charge controller, which refuses changes while a limit runs. Main thread
// only.
class BatteryChargeProfilesView final : public QWidget {
    Q_OBJECT

public:
    explicit BatteryChargeProfilesView(ChargeControlController& controller, QWidget* parent = nullptr);
    ~BatteryChargeProfilesView() override;

    // The actions behind the picker, the button and the menu.
    void choose(int index);
    void editSelected();
    void newProfile();
    void requestDelete();
    // The "Profile Actions" menu as it would open now.
    QMenu* actionsMenu();

    BatteryChargeProfileEditor* editor() const { return m_editor; }
    QMessageBox* confirmation() const { return m_confirmation; }
    // The profile New Profile… opens: "New Profile", 60 %, resume at 55 %, pause at 40 °C, a fresh id.
    static NamedChargeProfile freshProfile();

private:
    void openEditor(const NamedChargeProfile& profile);
    void rebuild();

    ChargeControlController& m_controller;
    QPointer<BatteryChargeProfileEditor> m_editor;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QMenu> m_menu;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
};

} // namespace talvorn
