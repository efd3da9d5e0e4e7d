/*
 * Shows the process's own processor share and memory in a label, either inside a settings row or
 * as a bare caption. The view owns its monitor; the visibility probe starts and stops it, and its
 * `changed` signal leads to update, which copies the summary into the label.
 */
#include "TALVORN/extras/footprint/OwnFootprintView.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/ProcessTexts.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/WindowVisibilityProbe.h"

#include <QHBoxLayout>
#include <QLabel>

namespace talvorn {

OwnFootprintView::OwnFootprintView(Form form, OwnFootprintMonitor::Read read, QWidget* parent)
    : QWidget(parent)
    , m_form(form)
    , m_monitor(std::move(read)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_text = new QLabel;
    // The kit's sizes, so the figures grow with the desktop's text size as the text around them does.
    if (form == Form::row) {
        m_text->setFont(figureFont(KitFont::make(12, QFont::DemiBold)));
        m_text->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(new V3OptionRow(
            QStringLiteral("TALVORN right now"),
            QStringLiteral("Its own processor share and memory, measured on this computer every few seconds."), m_text));
    } else {
        m_text->setFont(figureFont(KitFont::make(11, QFont::Normal)));
        m_text->setForegroundRole(QPalette::PlaceholderText);
        m_text->setToolTip(QStringLiteral("What TALVORN itself costs right now, measured on this computer"));
        layout->addWidget(m_text);
    }
    connect(&m_monitor, &OwnFootprintMonitor::changed, this, &OwnFootprintView::update);
    // Measures only while the window can be seen; the base stays while it can't.
    m_probe = new WindowVisibilityProbe([this](bool visible) { m_monitor.setRunning(visible); }, this);
    update();
}

OwnFootprintView::~OwnFootprintView() {
    // The probe's callback reaches m_monitor, which is destroyed before the QWidget base deletes
    // its children, so the probe is dismantled while the monitor still exists.
    m_probe->dismantle();
}

QString OwnFootprintView::shownText() const {
    // isHidden reflects the label's own hidden flag, so the text is still returned while the
    // window is off screen.
    return m_text->isHidden() ? QString() : m_text->text();
}

// Hides QWidget::update(), so a plain update() in this class refreshes the label's text rather
// than requesting a repaint.
void OwnFootprintView::update() {
    const std::optional<QString> summary = m_monitor.summary();
    if (m_form == Form::row) {
        m_text->setText(summary.value_or(QStringLiteral("Measuring…")));
        return;
    }
    m_text->setText(summary ? QStringLiteral("TALVORN: %1").arg(*summary) : QString());
    m_text->setVisible(summary.has_value());
}

} // namespace talvorn
