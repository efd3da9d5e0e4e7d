/*
 * Builds the settings page for the drop box and keeps it in step with its controller. A flipped
 * switch or a click goes to the controller, whose changed signal leads back to refresh(), which
 * reads everything afresh. The section keeps no settings of its own, and every use of the
 * controller after construction first checks that it still exists.
 */
#include "TALVORN/files/shelf/DropBoxSection.h"

#include "TALVORN/files/shelf/DropBoxController.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Section.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

DropBoxSection::DropBoxSection(DropBoxController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    const DropBoxPreferences& now = controller.preferences();
    m_shake = V3OptionRow::withSwitch(QStringLiteral("Shake to open"),
                                      QStringLiteral("While dragging, move the pointer quickly left and right."), now.opensOnShake);
    m_edge = V3OptionRow::withSwitch(QStringLiteral("Open at the screen's side"),
                                     QStringLiteral("While dragging, push the pointer against the left or right edge."),
                                     now.opensAtEdge);
    m_empty = V3OptionRow::withSwitch(QStringLiteral("Empty after dragging out"),
                                      QStringLiteral("Things leave the box once dropped somewhere else."), now.removesAfterDragOut);
    auto* card = new V3Card(16);
    card->addContent(m_shake);
    card->addContent(new KitDivider);
    card->addContent(m_edge);
    card->addContent(new KitDivider);
    card->addContent(m_empty);

    auto* content = new QWidget;
    auto* column = flushColumn(content, 12);
    auto* about = new QLabel(QStringLiteral("A little box that appears while you drag a file, text or a link. Drop it in, find "
                                            "where it goes, then drag it out, copy it, save a copy, or keep it on the Shelf."));
    about->setWordWrap(true);
    about->setTextFormat(Qt::PlainText);
    about->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(about);
    column->addWidget(card);

    m_show = new QPushButton(QStringLiteral("Show Drop Box"));
    auto* layout = flushColumn(this);
    layout->addWidget(new V3Section(QStringLiteral("dropbox"), QStringLiteral("Drop Box"), content, m_show));

    // One field changes at a time, on a copy of what stands now.
    const auto bind = [this](V3OptionRow* row, bool DropBoxPreferences::*field) {
        // With this section as context the connection ends when the section is destroyed, so the
        // captured pointer can't outlive it.
        connect(row, &V3OptionRow::toggled, this, [this, field](bool on) {
            if (!m_controller)
                return;
            // The whole struct is handed over, so the other fields must come from the controller:
            // switching the edge on while shake is on passes both as true.
            DropBoxPreferences changed = m_controller->preferences();
            changed.*field = on;
            m_controller->setPreferences(changed);
        });
    };
    bind(m_shake, &DropBoxPreferences::opensOnShake);
    bind(m_edge, &DropBoxPreferences::opensAtEdge);
    bind(m_empty, &DropBoxPreferences::removesAfterDragOut);
    connect(m_show, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->toggle();
    });
    // Connected after the switches and the button exist, because refresh() touches all of them.
    connect(&controller, &DropBoxController::changed, this, &DropBoxSection::refresh);
    // The button was made with the text for a hidden box; this corrects it when the box is already
    // showing.
    refresh();
}

void DropBoxSection::refresh() {
    if (!m_controller)
        return;
    const DropBoxPreferences& now = m_controller->preferences();
    m_shake->setChecked(now.opensOnShake);
    m_edge->setChecked(now.opensAtEdge);
    m_empty->setChecked(now.removesAfterDragOut);
    // The label is derived from isVisible() each time and not flipped on a click, so it can't end
    // up inverted.
    m_show->setText(m_controller->isVisible() ? QStringLiteral("Hide") : QStringLiteral("Show Drop Box"));
}

} // namespace talvorn
