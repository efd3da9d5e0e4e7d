/*
 * Lays out one application as a row and paints its hover background and size bar. The constructor
 * builds the child widgets from the values it is given and nothing changes those values later, so
 * new facts need a new row. Pointer enter and leave both go through setHovering, which shows or
 * hides the actions and requests the repaint that paintEvent answers. Open, reveal and double
 * click call the inventory, held by reference, which must outlive the row; uninstalling is left to
 * the caller's callback.
 */
#include "TALVORN/apps/page/AppRow.h"

#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/KitEnvironment.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// The size bar: a capsule track and a capsule fill from the leading edge.
class SizeBar final : public QWidget {
public:
    // The corner radius of 3 used in painting is half of this height of 6, which is what rounds
    // the ends fully.
    SizeBar(double fraction, QWidget* parent) : QWidget(parent), m_fraction(fraction) { setFixedSize(AppRow::barWidth, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Resolved while painting, so the first repaint after a change of appearance uses the
        // right colour.
        const QColor tint = KitSystemColors::accent().resolve(KitEnvironment::appearance(this));
        QColor track = tint;
        track.setAlphaF(0.15);
        painter.setBrush(track);
        painter.drawRoundedRect(rect(), 3, 3);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(0, 0, AppRow::fillWidth(width(), m_fraction), height()), 3, 3);
    }

private:
    double m_fraction;
};

} // namespace

QIcon installedApplicationIcon(const InstalledApplication& app) {
    // A leading slash marks a file path; other non-empty values are looked up by name in the icon
    // theme.
    QIcon icon;
    if (app.icon.startsWith(QLatin1Char('/')))
        icon = QIcon(app.icon);
    else if (!app.icon.isEmpty())
        icon = QIcon::fromTheme(app.icon);
    // An entry without an icon arrives here with a null icon and gets the theme's generic one.
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return icon;
}

// The fraction is clamped before scaling and the minimum applied afterwards: on a track of 110,
// 0.25 gives 27.5, 0.01 gives 1.1 and is raised to 4, and 1.5 gives 110.
qreal AppRow::fillWidth(qreal track, double fraction) { return std::max<qreal>(4.0, track * std::clamp(fraction, 0.0, 1.0)); }

AppRow::AppRow(const InstalledApplication& app, const QString& detail, const QString& size, std::optional<double> fraction,
               bool offersUninstall, AppInventoryController& inventory, std::function<void()> uninstall, QWidget* parent)
    : QWidget(parent), m_app(app), m_detail(detail), m_size(size), m_fraction(fraction),
      m_offersUninstall(offersUninstall), m_inventory(inventory) {
    setObjectName(QStringLiteral("AppRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    // The pixmap can be smaller than the size asked for; the fixed label size keeps the names
    // aligned from row to row.
    icon->setPixmap(installedApplicationIcon(app).pixmap(iconSide, iconSide));
    icon->setFixedSize(iconSide, iconSide);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new KitText(app.name, KitFont::make(13, QFont::DemiBold), KitSystemColors::label(), this);
    // A long name goes on to a second line rather than lose its end beside the size bar and the
    // actions' room, which a large desktop text size leaves little of.
    name->setMaxLines(2);
    auto* line = new KitText(detail, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel(), this);
    line->setMaxLines(1);
    texts->addWidget(name);
    texts->addWidget(line);
    // The texts take the spare width, which holds the bar, size and actions at the trailing edge.
    row->addLayout(texts, 1);
    if (fraction)
        row->addWidget(new SizeBar(*fraction, this));
    auto* sizeText = new QLabel(size, this);
    sizeText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = KitFont::make(12, QFont::Normal);
    sizeText->setFont(digits);
    // One width for every row, so the sizes line up, measured in the font the desktop's size made.
    const QFontMetrics measure(digits);
    // A size longer than the sample text widens its own row's column instead of being cut off.
    sizeText->setFixedWidth(std::max(measure.horizontalAdvance(QStringLiteral("999.9 MB")), measure.horizontalAdvance(size)) + 4);
    row->addWidget(sizeText);

    m_actions = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(4);
    m_open = new QPushButton(QStringLiteral("Open"), m_actions);
    m_open->setEnabled(!inventory.applicationForOpening(app));
    connect(m_open, &QPushButton::clicked, this, [this] { m_inventory.openApplication(m_app); });
    auto* reveal = new V3IconButton(QStringLiteral("magnifyingglass"), QStringLiteral("Show in File Manager"),
                                    KitSystemColors::accent(), m_actions);
    connect(reveal, &QAbstractButton::clicked, this, [this] { m_inventory.revealApplication(m_app); });
    auto* trash = new V3IconButton(QStringLiteral("trash"), QStringLiteral("Uninstall %1…").arg(app.name),
                                   KitSystemColors::red(), m_actions);
    trash->setObjectName(QStringLiteral("uninstall"));
    // The callback lives in this connection, not in a member. Calling an empty std::function
    // throws, hence the test.
    connect(trash, &QAbstractButton::clicked, this, [uninstall = std::move(uninstall)] {
        if (uninstall)
            uninstall();
    });
    actions->addWidget(m_open);
    actions->addWidget(reveal);
    actions->addWidget(trash);
    row->addWidget(m_actions);
    // Hidden actions keep their room, so rows do not shift as the pointer moves.
    QSizePolicy keep = m_actions->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_actions->setSizePolicy(keep);
    // This is setHovering's rule with no pointer over the row; the two must stay in step.
    m_actions->setVisible(m_offersUninstall);
}

void AppRow::setHovering(bool hovering) {
    m_hovering = hovering;
    m_actions->setVisible(hovering || m_offersUninstall);
    update();
}

void AppRow::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void AppRow::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

// QLabel leaves mouse events on plain content unhandled, so a double click on the icon or the size
// arrives here too.
void AppRow::mouseDoubleClickEvent(QMouseEvent* event) {
    m_inventory.openApplication(m_app);
    QWidget::mouseDoubleClickEvent(event);
}

// Without hover nothing is drawn and the parent's background shows through.
void AppRow::paintEvent(QPaintEvent*) {
    if (!m_hovering)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = KitSystemColors::label().resolve(KitEnvironment::appearance(this));
    fill.setAlphaF(0.06);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect(), 10, 10);
}

} // namespace talvorn
