/*
 * Shows the model's saved regions as rows plus a picker, and turns clicks into a changed copy of
 * the settings that goes through apply(). Nothing is patched in place: rebuild() recreates the
 * rows and the picker from the model after each edit and on two model signals. Handlers therefore
 * read the model again when they run instead of trusting what the page looked like when it was
 * built. The constructor has to create the row layout, the empty text, the add button and a first
 * picker before it calls rebuild(), which uses them all.
 */
#include "TALVORN/windows/pages/WindowRegionsPage.h"

#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "TALVORN/vocabulary/RecordJson.h"
#include "TALVORN/windows/pages/WindowBehaviorChange.h"
#include "TALVORN/windows/pages/WindowRegionEditor.h"
#include "TALVORN/windows/pages/WindowRegionList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

WindowRegionsPage::WindowRegionsPage(WindowManagementModel& model, std::function<void(std::optional<QString>)> refused,
                                     QWidget* parent)
    : QWidget(parent), m_model(model), m_refused(std::move(refused)) {
    setObjectName(QStringLiteral("windowRegionsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* group = new V3OptionGroup(
        QStringLiteral("Your regions"),
        QStringLiteral("A region is a part of the screen, in percent. Use it from a window's Arrange menu, from Quick "
                       "Actions or with its own keys."));
    auto* holder = new QWidget;
    m_rowLayout = new QVBoxLayout(holder);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_empty = new KitText(QStringLiteral("No regions yet."), KitFont::make(12, QFont::Normal),
                          KitSystemColors::secondaryLabel());
    m_empty->setContentsMargins(0, 10, 0, 10);
    m_rowLayout->addWidget(m_empty);
    group->addContent(holder);
    column->addWidget(group);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(12);
    m_add = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")), QStringLiteral("Add Region"));
    footer->addWidget(m_add);
    footer->addStretch(1);
    m_selectionRow = new QWidget;
    auto* selection = new QHBoxLayout(m_selectionRow);
    selection->setContentsMargins(0, 0, 0, 0);
    selection->addWidget(new KitText(QStringLiteral("“Apply region” key uses"), KitFont::make(12, QFont::Normal),
                                     KitSystemColors::secondaryLabel()));
    // An empty picker that holds the place and the accessible name. The first rebuild() reads the
    // name from it and puts a filled picker in its position.
    m_picker = new KitPicker({});
    m_picker->setAccessibleName(QStringLiteral("“Apply region” key uses"));
    selection->addWidget(m_picker);
    footer->addWidget(m_selectionRow);
    column->addLayout(footer);

    connect(m_add, &QPushButton::clicked, this, &WindowRegionsPage::addRegion);
    // Both signals lead to a full rebuild, so a settings change or a new registration state that
    // starts outside this page shows up here too.
    connect(&m_model, &WindowManagementModel::windowBehaviorChanged, this, &WindowRegionsPage::rebuild);
    connect(&m_model, &WindowManagementModel::regionShortcutStatesChanged, this, &WindowRegionsPage::rebuild);
    rebuild();
}

void WindowRegionsPage::rebuild() {
    // A recorder or button inside one of these rows can be the sender whose signal led here, so
    // the rows go to discardLater instead of being deleted on the spot, which could destroy the
    // sender in the middle of its own signal.
    for (QWidget* each : std::as_const(m_rows))
        discardLater(each);
    m_rows.clear();
    const WindowManagementPreferences& behavior = m_model.windowBehavior();
    for (const SavedWindowRegion& region : behavior.regions) {
        // Dividers are kept in m_rows beside the rows, so a non-empty list means an earlier region
        // is already placed, and the next rebuild discards both kinds. Three regions give five
        // entries: row, divider, row, divider, row.
        if (!m_rows.isEmpty()) {
            auto* divider = new KitDivider;
            m_rowLayout->addWidget(divider);
            m_rows.append(divider);
        }
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("regionRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(12);
        auto* name = new QLabel(region.name);
        // The label's default format is automatic, which would render a region name that looks
        // like markup as rich text.
        name->setTextFormat(Qt::PlainText);
        name->setFont(KitFont::make(14, QFont::Normal));
        line->addWidget(name);
        line->addStretch(1);
        auto* recorder = new ShortcutRecorderButton(QStringLiteral("Region ") + region.name);
        recorder->setShortcut(region.shortcut);
        // States are looked up by the text form of the region's id, and a region without an entry
        // counts as inactive.
        recorder->setRegistrationState(m_model.regionShortcutStates().value(
            recordjson::uuidText(region.id), GlobalHotKeyRegistrationState::inactive));
        line->addWidget(recorder);
        auto* edit = new QPushButton(QStringLiteral("Edit"));
        edit->setAccessibleName(QStringLiteral("Edit region ") + region.name);
        line->addWidget(edit);
        auto* remove = new QToolButton;
        remove->setIcon(QIcon::fromTheme(QStringLiteral("user-trash")));
        remove->setFixedSize(24, 24);
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Remove ") + region.name);
        remove->setAccessibleName(QStringLiteral("Remove region ") + region.name);
        line->addWidget(remove);
        // The handlers run long after this loop, and region is a reference into the list being
        // walked. They capture the id by value, or for Edit a copy of the whole region. An id also
        // still names the right region after others were added or removed, which a position would
        // not.
        const QUuid id = region.id;
        connect(recorder, &ShortcutRecorderButton::changeRequested, this,
                [this, id](const std::optional<KeyboardShortcut>& shortcut) {
                    // Starts from the settings as they are when the key is recorded, so changes
                    // made since this row was built are kept.
                    apply(WindowRegionList::setRegionShortcut(m_model.windowBehavior(), id, shortcut));
                });
        connect(recorder, &ShortcutRecorderButton::recordingChanged, &m_model, &WindowManagementModel::setShortcutRecording);
        connect(edit, &QPushButton::clicked, this, [this, region] { editRegion(region); });
        connect(remove, &QToolButton::clicked, this, [this, id] { removeRegion(id); });
        m_rowLayout->addWidget(row);
        m_rows.append(row);
    }
    m_empty->setVisible(behavior.regions.isEmpty());
    // With 31 regions the button still works, with 32 it is disabled. addRegion() tests the same
    // limit again because it can be called without the button.
    m_add->setEnabled(behavior.regions.size() < mostRegions);
    m_selectionRow->setVisible(!behavior.regions.isEmpty());
    // Entry 0 is "None", so the region at position i has picker index i + 1. With regions A, B and
    // C and B selected, current becomes 2. No selection, or a selected id that matches no region,
    // leaves it at 0.
    QStringList choices{QStringLiteral("None")};
    int current = 0;
    for (qsizetype i = 0; i < behavior.regions.size(); ++i) {
        choices.append(behavior.regions[i].name);
        if (behavior.selectedRegionID == behavior.regions[i].id)
            current = int(i) + 1;
    }
    auto* picker = new KitPicker(choices);
    picker->setAccessibleName(m_picker->accessibleName());
    // Set before the handler below is connected, so restoring the selection cannot be taken for a
    // choice by the user.
    picker->setCurrentIndex(current);
    connect(picker, &KitPicker::activated, this, [this](int index) {
        const QList<SavedWindowRegion>& regions = m_model.windowBehavior().regions;
        // The reverse of the shift above: index 2 of three regions gives regions[1]. Index 0, a
        // negative index or one past the end of the current list passes no id, which clears the
        // selection.
        selectRegion(index <= 0 || index > regions.size() ? std::nullopt : std::optional(regions[index - 1].id));
    });
    // replaceWidget() returns the layout item of the widget it took out, and that item belongs to
    // the caller.
    delete m_selectionRow->layout()->replaceWidget(m_picker, picker);
    delete m_picker;
    m_picker = picker;
}

void WindowRegionsPage::apply(const WindowManagementPreferences& behavior) {
    if (m_refused)
        m_refused(WindowBehaviorChange::apply(m_model, behavior));
    // Runs whatever the outcome was, so after a refusal the controls go back to what the model
    // still holds.
    rebuild();
}

void WindowRegionsPage::addRegion() {
    if (m_model.windowBehavior().regions.size() >= mostRegions)
        return;
    // The new region is not in the settings yet. It gets there when the editor reports it as
    // saved.
    editRegion(WindowRegionList::newRegion());
}

void WindowRegionsPage::editRegion(const SavedWindowRegion& region) {
    // One editor at a time. m_editor is a QPointer, so it turns null by itself once the editor is
    // destroyed, and a request made before that is ignored.
    if (m_editor)
        return;
    m_editor = new WindowRegionEditor(region, [this](const SavedWindowRegion& saved) {
        // Reads the model at the moment of saving, so changes made while the editor was open are
        // not overwritten with older settings.
        apply(WindowRegionList::saveRegion(m_model.windowBehavior(), saved));
    }, this);
    // Destroying the editor on close is what clears m_editor. Without it a closed editor would
    // stay alive as a child of this page and the check above would turn down later requests.
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->open();
}

void WindowRegionsPage::removeRegion(const QUuid& id) {
    apply(WindowRegionList::removeRegion(m_model.windowBehavior(), id));
}

void WindowRegionsPage::selectRegion(const std::optional<QUuid>& id) {
    // A full copy with one field changed, because apply() takes the whole set of preferences. An
    // empty id stands for "None".
    WindowManagementPreferences behavior = m_model.windowBehavior();
    behavior.selectedRegionID = id;
    apply(behavior);
}

} // namespace talvorn
