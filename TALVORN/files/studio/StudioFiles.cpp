/*
 * Takes dropped local files and shows one of two faces in a painted frame: a prompt with a choose
 * button, or the filled view passed in. Entering, leaving and dropping drive one hover flag, which
 * the painting reads for fill and border. The area neither opens nor keeps the files; it emits the
 * paths or the choose request, and switches its face only when `setEmpty` is called.
 */
#include "TALVORN/files/studio/StudioFiles.h"

#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "platform/appearance/Appearance.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace talvorn {

namespace {
constexpr qreal cornerRadius = 12;
}

StudioFiles::StudioFiles(const QString& symbol, const QString& title, const QString& detail, const QString& chooseTitle,
                         QWidget* filled, QWidget* parent)
    : QFrame(parent)
    , m_filled(filled)
{
    setAcceptDrops(true);
    setMinimumHeight(180);
    m_prompt = new QWidget;
    auto* prompt = new QVBoxLayout(m_prompt);
    prompt->setSpacing(8);
    // Centred by stretches, not by the layout's own alignment: an aligned layout is given only its
    // preferred height, and a detail that wraps onto another line in a narrow column would be cut.
    prompt->addStretch(1);
    auto* glyph = new SymbolTile(symbol, 34, studioAccentColor(), QSizeF(44, 44));
    prompt->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* heading = new KitText(title, KitFont::make(17, QFont::DemiBold), KitSystemColors::label());
    heading->setAlignment(Qt::AlignHCenter);
    prompt->addWidget(heading);
    auto* details = new KitText(detail, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    details->setAlignment(Qt::AlignHCenter);
    prompt->addWidget(details);
    m_choose = new KitBorderedButton(chooseTitle);
    prompt->addWidget(m_choose, 0, Qt::AlignHCenter);
    prompt->addStretch(1);
    connect(m_choose, &QAbstractButton::clicked, this, &StudioFiles::chooseRequested);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(16, 16, 16, 16);
    auto* host = new QWidget;
    m_stack = new QStackedLayout(host);
    // The order fixes the indexes `setEmpty` uses: prompt 0, filled view 1. The prompt, added
    // first, is current from the start, which matches `m_empty` being true; a bare widget keeps
    // index 1 valid when no filled view is given.
    m_stack->addWidget(m_prompt);
    m_stack->addWidget(m_filled ? m_filled : new QWidget);
    frame->addWidget(host);
}

void StudioFiles::setEmpty(bool empty)
{
    m_empty = empty;
    m_stack->setCurrentIndex(empty ? 0 : 1);
}

QStringList StudioFiles::localPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        // Other addresses are left out, so a drag of one web link and two files gives two paths.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

void StudioFiles::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}

void StudioFiles::dragEnterEvent(QDragEnterEvent* event)
{
    // Without acceptance here Qt delivers no drop to this widget, so a drag without local files,
    // or over a disabled area, does not light it up.
    if (!isEnabled() || localPaths(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
    setHovered(true);
}

void StudioFiles::dragLeaveEvent(QDragLeaveEvent* event)
{
    setHovered(false);
    QFrame::dragLeaveEvent(event);
}

void StudioFiles::dropEvent(QDropEvent* event)
{
    // A drop ends the drag without a leave event, so the mark has to be cleared here, before the
    // return below.
    setHovered(false);
    const QStringList paths = localPaths(event->mimeData());
    if (!isEnabled() || paths.isEmpty())
        return;
    event->acceptProposedAction();
    Q_EMIT dropped(paths);
}

void StudioFiles::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = KitEnvironment::appearance(this);
    const QColor accent = studioAccentColor().resolve(appearance);
    QColor fill = accent;
    fill.setAlphaF(m_hovered ? 0.14 : 0.05);
    QPen border(m_hovered ? accent : KitSystemColors::separator().resolve(appearance), m_hovered ? 2 : 1.5);
    if (m_empty)
        border.setStyle(Qt::DashLine);
    painter.setPen(border);
    painter.setBrush(fill);
    // The border is centred on the rectangle's edge, so its widest pen of 2 reaches 1 beyond it;
    // the inset of 1 keeps that within the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
}

} // namespace talvorn
