/*
 * Shows or hides a body widget under a checkable header button, whose checked state is the only
 * record of being open. A click passes through toggled to setExpanded and is then announced with
 * expandedChanged, so listeners find the body already updated.
 */
#include "TALVORN/power/chargepages/ChargeDisclosure.h"

#include "TALVORN/kit/KitActionText.h"
#include "TALVORN/kit/KitFont.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

ChargeDisclosure::ChargeDisclosure(const QString& title, bool expanded, QWidget* parent)
    : QWidget(parent), m_header(new QToolButton(this)), m_body(new QWidget(this)), m_layout(new QVBoxLayout(m_body)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // An ampersand in a title is text, not a keyboard mnemonic.
    m_header->setText(KitActionText::literal(title));
    m_header->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px 0; }"));
    m_header->setAccessibleName(title);
    m_header->setCheckable(true);
    m_header->setAutoRaise(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setFont(KitFont::make(13, QFont::DemiBold));
    column->addWidget(m_header, 0, Qt::AlignLeft);
    m_layout->setContentsMargins(18, 0, 0, 0);
    m_layout->setSpacing(8);
    column->addWidget(m_body);
    setExpanded(expanded);
    connect(m_header, &QToolButton::toggled, this, [this](bool on) {
        setExpanded(on);
        emit expandedChanged(on);
    });
}

bool ChargeDisclosure::isExpanded() const { return m_header->isChecked(); }

// Blocking the header's signals keeps setChecked from running the toggled handler, which would
// call back in here and emit expandedChanged for a change made by code. The arrow and body are set
// directly for that reason.
void ChargeDisclosure::setExpanded(bool expanded) {
    {
        const QSignalBlocker quiet(m_header);
        m_header->setChecked(expanded);
    }
    m_header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_body->setVisible(expanded);
}

} // namespace talvorn
