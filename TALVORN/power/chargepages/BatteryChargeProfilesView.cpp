/*
 * Draws the row in which a charging profile is picked, edited, added or deleted, and turns what
 * the user does there into a call on the charge controller or a sheet over the view. The
 * controller holds the state: its changed signal runs rebuild(), which draws the content anew from
 * the library, the edit permission and the last error. The editor and the confirmation box are
 * children of the view, not of that content, so a redraw does not take them away. Editing, adding
 * and deleting test the permission again, since they can also be called directly.
 */
#include "TALVORN/power/chargepages/BatteryChargeProfilesView.h"

#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/chargepages/BatteryChargeProfileEditor.h"
#include "TALVORN/power/chargepages/ChargePageParts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

namespace Parts = ChargePageParts;

BatteryChargeProfilesView::BatteryChargeProfilesView(ChargeControlController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("chargeProfiles"));
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&m_controller, &ChargeControlController::changed, this, &BatteryChargeProfilesView::rebuild);
    rebuild();
}

BatteryChargeProfilesView::~BatteryChargeProfilesView() = default;

// Each call makes a random id, so two new profiles that keep the same default name remain
// distinct.
NamedChargeProfile BatteryChargeProfilesView::freshProfile() {
    return NamedChargeProfile{QUuid::createUuid(), QStringLiteral("New Profile"), ChargeProfile{60, 55, 40}};
}

// The index counts in library order, the order in which rebuild() fills the picker. An index
// outside the list, such as -1, is ignored.
void BatteryChargeProfilesView::choose(int index) {
    const auto& library = m_controller.profileLibrary();
    if (!library || index < 0 || index >= library->profiles.size())
        return;
    m_controller.selectProfile(library->profiles[index].id);
}

void BatteryChargeProfilesView::editSelected() {
    if (!m_controller.canEditProfiles())
        return;
    if (const auto selected = m_controller.selectedProfile())
        openEditor(*selected);
}

// Nothing is added to the library here; the fresh profile exists only in the editor until it is
// saved, so Cancel leaves no trace.
void BatteryChargeProfilesView::newProfile() {
    const auto& library = m_controller.profileLibrary();
    if (!m_controller.canEditProfiles() || !library || library->profiles.size() >= ChargeProfileLibrary::maximumProfiles)
        return;
    openEditor(freshProfile());
}

// One profile must remain, so a library of one is refused. The box is not modal to the code:
// open() returns at once and the deletion happens later, in the finished handler. m_confirmation
// keeps a second request from stacking another box.
void BatteryChargeProfilesView::requestDelete() {
    const auto& library = m_controller.profileLibrary();
    if (!m_controller.canEditProfiles() || !library || library->profiles.size() < 2 || m_confirmation)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete this charging profile?"),
                                QStringLiteral("Delete this charging profile?"), QMessageBox::NoButton, this);
    box->setInformativeText(QStringLiteral("The other profiles will remain available. Charging control will not start."));
    QPushButton* remove = box->addButton(QStringLiteral("Delete Profile"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("deleteProfile"));
    box->addButton(QMessageBox::Cancel);
    // Cancel is the default, so pressing Return does not delete anything.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The clicked button is compared by pointer because a custom button has no standard result
    // code to test. The profile deleted is the one selected when the box is answered.
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        if (box->clickedButton() == remove)
            m_controller.deleteSelectedProfile();
    });
    m_confirmation = box;
    box->open();
}

// The menu object is made once and refilled on each call, so its items match the present state.
// clear() deletes the earlier actions, so pointers to them must not be kept across calls.
QMenu* BatteryChargeProfilesView::actionsMenu() {
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("profileActions"));
    }
    m_menu->clear();
    const auto& library = m_controller.profileLibrary();
    // Without a library the count is 0, which keeps Delete disabled.
    const qsizetype count = library ? library->profiles.size() : 0;
    const bool canChange = m_controller.canEditProfiles();
    QAction* add = m_menu->addAction(QStringLiteral("New Profile\u2026"), this, &BatteryChargeProfilesView::newProfile);
    add->setObjectName(QStringLiteral("newProfile"));
    add->setEnabled(canChange && count < ChargeProfileLibrary::maximumProfiles);
    QAction* remove = m_menu->addAction(QStringLiteral("Delete Selected Profile\u2026"), this, &BatteryChargeProfilesView::requestDelete);
    remove->setObjectName(QStringLiteral("deleteSelectedProfile"));
    remove->setEnabled(canChange && count >= 2);
    return m_menu;
}

// One editor at a time. It deletes itself on closing, which resets the QPointer to null and lets
// the next call open a new one.
void BatteryChargeProfilesView::openEditor(const NamedChargeProfile& profile) {
    if (m_editor)
        return;
    m_editor = new BatteryChargeProfileEditor(m_controller, profile, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->open();
}

// The first call comes from the constructor, while m_content is still null.
void BatteryChargeProfilesView::rebuild() {
    Parts::retire(m_content);
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    if (const auto& library = m_controller.profileLibrary()) {
        const bool canChange = m_controller.canEditProfiles();
        auto* rowWidget = new QWidget;
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(Parts::callout(QStringLiteral("Profile")), 0, Qt::AlignVCenter);
        QStringList names;
        // Stays -1 when the selected id matches no profile in the library.
        int current = -1;
        for (qsizetype i = 0; i < library->profiles.size(); ++i) {
            names.append(library->profiles[i].name);
            if (library->profiles[i].id == library->selectedID)
                current = int(i);
        }
        auto* picker = new KitPicker(names);
        picker->setObjectName(QStringLiteral("profilePicker"));
        picker->setAccessibleName(QStringLiteral("Profile"));
        picker->setCurrentIndex(current);
        picker->setEnabled(canChange);
        // Connected after the current index is set, so that drawing the picker cannot itself reach
        // choose().
        connect(picker, &KitPicker::activated, this, &BatteryChargeProfilesView::choose);
        row->addWidget(picker, 0, Qt::AlignVCenter);
        QAbstractButton* edit = Parts::button(QStringLiteral("Edit"), QStringLiteral("editProfile"), QStringLiteral("pencil"));
        edit->setEnabled(canChange);
        connect(edit, &QAbstractButton::clicked, this, &BatteryChargeProfilesView::editSelected);
        row->addWidget(edit, 0, Qt::AlignVCenter);
        // The menu always opens; its items say what may change now.
        auto* actions = new V3IconButton(QStringLiteral("ellipsis.circle"), QStringLiteral("Profile Actions"),
                                         KitSystemColors::accent());
        actions->setObjectName(QStringLiteral("profileActionsButton"));
        actions->setAccessibleName(QStringLiteral("Profile Actions"));
        // Opens the menu at the button's lower left corner: for a button 24 pixels high, the local
        // point (0, 24) mapped to the screen.
        connect(actions, &QAbstractButton::clicked, this, [this, actions] {
            actionsMenu()->popup(actions->mapToGlobal(QPoint(0, actions->height())));
        });
        row->addWidget(actions, 0, Qt::AlignVCenter);
        row->addStretch();
        column->addWidget(rowWidget);

        // The running state is tested first, so the advice to return to system control wins even
        // when the machine is also eligible.
        QString note;
        if (m_controller.state() == QStringLiteral("active"))
            note = QStringLiteral("Return to system control before changing profiles.");
        else if (m_controller.compatibility() == ChargeCompatibility::eligible)
            note = QStringLiteral("Choose a profile, then Start Limit to apply it. Saving a profile does not start charging control.");
        else
            note = QStringLiteral("Saving a profile does not start charging control.");
        column->addWidget(Parts::caption(note, QStringLiteral("profilesNote")));
    }
    // Outside the library test, so that a failure is shown even when there is no library to draw.
    if (const auto& error = m_controller.profileError())
        column->addWidget(Parts::symbolLine(QStringLiteral("exclamationmark.triangle"), *error, QStringLiteral("profileError"), this));
    m_column->addWidget(m_content);
    // A child added to a parent already on screen starts hidden, so every redraw has to show the
    // new content itself.
    m_content->show();
}

} // namespace talvorn
