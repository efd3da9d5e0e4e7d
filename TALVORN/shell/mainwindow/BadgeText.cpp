/*
 * Wraps a single-line text in a layout without margins and copies each new text into the
 * accessible name, at construction and in setText, so that assistive tools read out what is on
 * screen.
 */
#include "TALVORN/shell/mainwindow/BadgeText.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QHBoxLayout>

namespace talvorn {

BadgeText::BadgeText(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(new KitText(text, KitFont::make(textPixels, QFont::Normal), KitSystemColors::secondaryLabel())) {
    m_text->setMaxLines(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    setAccessibleName(text);
}

QString BadgeText::text() const {
    return m_text->text();
}

void BadgeText::setText(const QString& text) {
    m_text->setText(text);
    setAccessibleName(text);
}

} // namespace talvorn
