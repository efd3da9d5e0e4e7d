/*
 * Builds a panel of virtual displays that sends clicks to a VirtualDisplayController and draws
 * what it reports back. The constructor lays out the fixed parts once, differing by kind, and
 * leaves an empty rows layout. After that, refresh refills the rows from the controller's screens
 * when changed is emitted. Clicks on Add, Remove and Remove All call the controller and touch no
 * widget here, so what is shown follows the controller's state and not the click.
 */
#include "TALVORN/devices/devicepages/VirtualDisplaysPanel.h"

#include "TALVORN/devices/displays/VirtualDisplayController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

VirtualDisplaysPanel::VirtualDisplaysPanel(VirtualDisplayController& controller, Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_kind(kind) {
    // The kind decides the object name, so the sheet and the section can be told apart when
    // widgets are looked up by name.
    setObjectName(kind == Kind::sheet ? QStringLiteral("virtualDisplaysSheet")
                                      : QStringLiteral("virtualDisplaysSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (kind == Kind::sheet) {
        auto* intro = new KitText(
            QStringLiteral("A screen that exists only in software. Most people never need one. It helps "
                           "to share or record a screen of a set size, or to try applications at sizes "
                           "you don't have."),
            KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
        column->addWidget(intro);
    } else {
        auto* header = new QHBoxLayout;
        header->addWidget(new KitText(QStringLiteral("Virtual displays"), KitFont::make(17, QFont::Bold),
                                      KitSystemColors::label()));
        header->addStretch();
        auto* removeAll = new KitBorderedButton(QStringLiteral("Remove All"), KitBorderedButton::Size::small);
        connect(removeAll, &QAbstractButton::clicked, this, [this] { m_controller.removeAll(); });
        header->addWidget(removeAll);
        column->addLayout(header);
    }
    // The list gets a widget and layout of its own, so refresh can empty it without disturbing the
    // intro, header, presets or message around it.
    auto* rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    column->addWidget(rows);
    if (kind == Kind::sheet) {
        column->addWidget(new KitText(QStringLiteral("Make one"), KitFont::make(15, QFont::Bold),
                                      KitSystemColors::label()));
        auto* grid = new QGridLayout;
        grid->setSpacing(12);
        for (size_t i = 0; i < VirtualDisplayController::presets.size(); ++i) {
            // Copied, and captured by value below, because the click handler runs long after this
            // loop variable is gone.
            const VirtualDisplayController::Preset preset = VirtualDisplayController::presets[i];
            auto* card = new V3Card(12);
            card->addContent(
                new KitText(preset.label(), KitFont::make(13.5, QFont::DemiBold), KitSystemColors::label()));
            card->addContent(
                new KitText(preset.hiDPI ? QStringLiteral("Twice the pixels, for sharp text when shared.")
                                         : QStringLiteral("Every pixel shown as it is."),
                            KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
            auto* add = new KitBorderedButton(QStringLiteral("Add"), KitBorderedButton::Size::small);
            // The preset's id makes the name distinct per preset, so one particular Add button can
            // be found.
            add->setObjectName(QStringLiteral("add-%1").arg(preset.id()));
            connect(add, &QAbstractButton::clicked, this, [this, preset] { m_controller.add(preset); });
            card->addContent(add);
            // Three cards to a row: index 4 gives row 4 / 3 = 1 and column 4 % 3 = 1, the middle
            // of the second row.
            grid->addWidget(card, int(i / 3), int(i % 3));
        }
        column->addLayout(grid);
        column->addWidget(new KitText(
            QStringLiteral("Windows and screen sharing see it like a real screen, though no monitor "
                           "shows it. It goes away when you remove it or quit TALVORN."),
            KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
        // Created for the sheet alone. In the section m_message keeps its null initial value,
        // which refresh tests before use.
        m_message = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
        m_message->setObjectName(QStringLiteral("virtualMessage"));
        column->addWidget(m_message);
    }
    connect(&m_controller, &VirtualDisplayController::changed, this, &VirtualDisplaysPanel::refresh);
    // The first draw. It must come after m_rows and m_message are set, since refresh uses both.
    refresh();
}

// Rebuilds the list from nothing instead of comparing old and new rows, so nothing kept in a row
// widget survives a change.
void VirtualDisplaysPanel::refresh() {
    emptyLayout(m_rows);
    for (const VirtualDisplayController::Screen& screen : m_controller.screens()) {
        auto* row = new V3Card(12);
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            new KitText(screen.preset.label(), KitFont::make(14, QFont::DemiBold), KitSystemColors::label()));
        layout->addWidget(
            new KitText(screen.name, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
        layout->addStretch();
        auto* remove = new KitBorderedButton(QStringLiteral("Remove"), KitBorderedButton::Size::small);
        // The handler keeps the id and not `screen`, which is a reference into the controller's
        // list and may be gone by the time of the click.
        const QUuid id = screen.id;
        connect(remove, &QAbstractButton::clicked, this, [this, id] { m_controller.remove(id); });
        layout->addWidget(remove);
        row->addContent(line);
        m_rows->addWidget(row);
    }
    // The section takes itself off the page while the list is empty and comes back with the first
    // display. The sheet skips this, as its presets are needed most when nothing exists.
    if (m_kind == Kind::section)
        setVisible(!m_controller.screens().isEmpty());
    if (m_message) {
        // With no message the label is emptied and hidden, so an earlier text doesn't linger.
        m_message->setText(m_controller.message().value_or(QString()));
        m_message->setVisible(m_controller.message().has_value());
    }
}

} // namespace talvorn
