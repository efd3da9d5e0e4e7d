/*
 * Fills one vertical column from the controller's state: sessions, notices, editor, note. The
 * constructor makes the sessions list and the editor once; refresh puts them back into the column
 * and builds the text rows again. The controller's changed signal drives both that redraw and,
 * while the card is visible, the transfer of a requested session kind into m_draft. m_seenRequest
 * holds the last request handled, so repeated signals don't overwrite what the user has since
 * picked.
 */
#include "TALVORN/power/pages/KeepAwakeControls.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/power/editor/KeepAwakeSessionEditor.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/pages/KeepAwakeSessionsView.h"
#include "TALVORN/power/pages/PowerPageColors.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {
namespace {

// A symbol before a text that wraps onto as many lines as it needs.
QWidget* symbolLabel(const QString& name, const QString& text, const QString& symbol, const AdaptiveColor& symbolColor) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* glyph = new SymbolTile(symbol, 13, symbolColor, QSizeF(18, 0));
    glyph->setObjectName(QStringLiteral("symbol"));
    // Aligned to the top, the symbol stays beside the first line when the text wraps.
    line->addWidget(glyph, 0, Qt::AlignTop);
    line->addWidget(new KitText(text, KitFont::make(13, QFont::Normal), KitSystemColors::secondaryLabel()), 1);
    return row;
}

} // namespace

// Members are set in the order the class declares them, so m_inputs is ready when m_draft needs
// the time. inputs has been moved from by then: read m_inputs here.
KeepAwakeControls::KeepAwakeControls(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_draft(KeepAwakeSessionDraft::fresh(m_inputs.now())) {
    setObjectName(QStringLiteral("keepAwakeControls"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(rowSpacing);
    m_stack->setAlignment(Qt::AlignTop);
    m_sessions = new KeepAwakeSessionsView(m_inputs.controller, m_inputs.now);
    m_sessions->setObjectName(QStringLiteral("sessions"));
    m_editor = new KeepAwakeSessionEditor(KeepAwakeSessionEditor::Inputs{m_inputs.controller, m_draft, true,
                                                                          PowerPageColors::accent(), PowerPageColors::strong(),
                                                                          m_inputs.applications, m_inputs.processes,
                                                                          m_inputs.now});
    m_editor->setObjectName(QStringLiteral("editor"));
    connect(&m_inputs.controller, &KeepAwakeController::changed, this, &KeepAwakeControls::controllerChanged);
    refresh();
}

QStringList KeepAwakeControls::rowNames() const {
    QStringList names;
    // Walks the layout, not the child widgets, so notices still waiting for deleteLater are left
    // out.
    for (int index = 0; index < m_stack->count(); ++index) {
        if (QWidget* widget = m_stack->itemAt(index)->widget())
            names.append(widget->objectName());
    }
    return names;
}

void KeepAwakeControls::refresh() {
    KeepAwakeController& controller = m_inputs.controller;
    // The sessions list and the editor stay; the notices are drawn anew.
    while (QLayoutItem* item = m_stack->takeAt(0)) {
        QWidget* widget = item->widget();
        if (widget && widget != m_sessions && widget != m_editor)
            widget->deleteLater();
        // takeAt hands the layout item to the caller. Deleting it frees only the wrapper; the
        // widget lives on.
        delete item;
    }
    // A widget taken out of a layout isn't hidden by that, so the list is hidden here when there
    // are no sessions.
    m_sessions->setVisible(controller.hasAnySession());
    if (controller.hasAnySession())
        m_stack->addWidget(m_sessions);
    if (!controller.isEnabled())
        m_stack->addWidget(symbolLabel(QStringLiteral("offNotice"),
                                       QStringLiteral("Enable Keep Awake to start a session. You can still review your settings."),
                                       QStringLiteral("power"), KitSystemColors::secondaryLabel()));
    if (const auto& message = controller.message())
        m_stack->addWidget(symbolLabel(QStringLiteral("message"), *message,
                                       controller.hasFailure() ? QStringLiteral("exclamationmark.triangle")
                                                               : QStringLiteral("info.circle"),
                                       controller.hasFailure() ? KitSystemColors::orange() : KitSystemColors::secondaryLabel()));
    m_stack->addWidget(m_editor);
    auto* note = new KitText(QStringLiteral("Prevents automatic idle sleep. Choosing Sleep or closing the lid may still put "
                                            "your computer to sleep. Sessions do not resume automatically after restarting TALVORN."),
                             KitFont::make(10, QFont::Normal), KitSystemColors::secondaryLabel());
    note->setObjectName(QStringLiteral("note"));
    m_stack->addWidget(note);
}

// A request that arrives while the card is hidden is left unseen here, for showEvent to pick up.
void KeepAwakeControls::controllerChanged() {
    if (isVisible())
        applyRequestedKind();
    refresh();
}

void KeepAwakeControls::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // What was requested while the card was hidden applies as it appears.
    m_seenRequest.reset();
    applyRequestedKind();
}

// Acts only when the request differs from the last one seen. If "until" is requested and changed
// fires twice, the second pass finds both equal and returns. Once the request is cleared,
// m_seenRequest becomes empty too, so a later "until" applies again.
void KeepAwakeControls::applyRequestedKind() {
    const auto& requested = m_inputs.controller.requestedSessionKind();
    if (requested == m_seenRequest)
        return;
    m_seenRequest = requested;
    if (!requested)
        return;
    // Only the kind changes; the rest of the draft keeps what was entered.
    m_draft.lengthChoice = *requested;
    m_editor->rebuild();
}

} // namespace talvorn
