#include "TALVORN/files/archives/ArchiveSelectableText.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetrics>
#include <QWidget>

namespace talvorn {

ArchiveSelectableText::ArchiveSelectableText(const QFont& font, const AdaptiveColor& color, QWidget* parent)
    : QLabel(parent), m_color(color) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A label's minimum width is its longest word; an unbroken path would widen the whole page.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(0);
}

void ArchiveSelectableText::setMaxLines(int lines) {
    setMaximumHeight(lines > 0 ? QFontMetrics(font()).lineSpacing() * lines + 2 * margin() : QWIDGETSIZE_MAX);
}

void ArchiveSelectableText::paintEvent(QPaintEvent* event) {
    // The colour follows the window's appearance, which is only known here.
    const QColor color = m_color.resolve(KitEnvironment::appearance(this));
    if (palette().color(QPalette::WindowText) != color) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, color);
        p.setColor(QPalette::Text, color);
        setPalette(p);
    }
    QLabel::paintEvent(event);
}

} // namespace talvorn
