/*
 * Turns a chip press into an arrangement of the first window in the model's list. The constructor
 * builds the chips from a fixed table and binds each to move, which checks the permission, renews
 * the window list and hands the work to the model. The chips are enabled only while the Windows
 * module has a state that says it is enabled; refresh sets this at construction and on
 * moduleStatesChanged.
 */
#include "TALVORN/shell/tiles/WindowsTile.h"

#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/model/AppModel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace {

struct Chip {
    QString title;
    WindowArrangement arrangement;
};

const Chip chipRows[] = {
    {QStringLiteral("Left"), WindowArrangement::leftHalf},
    {QStringLiteral("Fill"), WindowArrangement::maximize},
    {QStringLiteral("Right"), WindowArrangement::rightHalf},
};

} // namespace

WindowsTile::WindowsTile(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setAccessibleName(QStringLiteral("Windows"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* title = new KitText(QStringLiteral("Windows"), KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    title->setHeading(true);
    column->addWidget(title);
    column->addWidget(
        new KitText(QStringLiteral("Front window"), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    auto* row = new QHBoxLayout;
    row->setSpacing(DSChip::itemSpacing);
    for (const Chip& chip : chipRows) {
        auto* button = new DSChip(chip.title, std::nullopt, false);
        button->setOneShot(true);
        button->setToolTip(QStringLiteral("Move the front window: ") + arrangementTitle(chip.arrangement));
        // Like the panel's other tile controls, a chip takes the focus only from the keyboard.
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QAbstractButton::clicked, this, [this, arrangement = chip.arrangement] { move(arrangement); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        m_chips.append(button);
    }
    row->addStretch(1);
    column->addLayout(row);
    connect(&m_model, &AppModel::moduleStatesChanged, this, &WindowsTile::refresh);
    refresh();
}

void WindowsTile::move(WindowArrangement arrangement) {
    const std::optional<ModuleState> state = m_model.moduleState(TalvornModule::windows);
    // The permission is tested here and not in refresh, so a chip stays clickable without it and
    // the press can ask for access. That press is not remembered: once access is granted, the chip
    // has to be pressed again.
    if (!state || state->permission != ModulePermissionState::granted) {
        m_model.refreshWindowAccess();
        return;
    }
    // The list is renewed before it is read so that first() does not pick from an older one. The
    // empty test has to follow the renewal, because first() on an empty QList is invalid.
    m_model.refreshVisibleWindows();
    if (m_model.visibleWindows().isEmpty())
        return;
    // The chip returns at once; the model reports the outcome itself.
    m_model.arrange(arrangement, m_model.visibleWindows().first());
}

void WindowsTile::refresh() {
    const std::optional<ModuleState> state = m_model.moduleState(TalvornModule::windows);
    for (QAbstractButton* chip : std::as_const(m_chips))
        chip->setEnabled(state && state->isEnabled);
}

} // namespace talvorn
