/*
 * Lays out one application as icon, name and detail line, with a button strip that shows only
 * under the pointer and, when a check gave a result, a coloured status chip. The row keeps its own
 * copy of the application and hands every click to the controller. Enter and leave events meet in
 * one hover switch, which sets the flag that painting reads, shows or hides the strip and, on
 * entering, asks again whether the application may be opened.
 */
#include "TALVORN/apps/inventory/AppListRow.h"

#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace talvorn {

namespace {

constexpr int iconSide = 30;

// An icon name starting with a slash is loaded as a file, while a bare name such as "gimp" is
// looked up in the desktop theme. When that leaves a null icon, for instance because the name is
// empty or the theme lacks it, the generic executable icon stands in.
QIcon applicationIcon(const InstalledApplication& app) {
    const QString& name = app.icon;
    QIcon icon;
    if (name.startsWith(QLatin1Char('/')))
        icon = QIcon(name);
    else if (!name.isEmpty())
        icon = QIcon::fromTheme(name);
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return icon;
}

} // namespace

QString AppListRow::detailLine(const InstalledApplication& app) {
    if (app.version.isEmpty() || app.version == InstalledApplication::unavailable())
        return app.bundleID;
    // Version "2.4" and id "org.sample.Tool" give "2.4 · org.sample.Tool"; an empty version or the
    // unavailable marker leaves the id alone, without a stray dot.
    return app.version + QStringLiteral(" \u00B7 ") + app.bundleID;
}

AppListRow::AppListRow(const InstalledApplication& app, AppInventoryController& controller, const AppUpdateResult& result,
                       QWidget* parent)
    : QWidget(parent), m_app(app), m_controller(controller) {
    setAttribute(Qt::WA_Hover);
    // A default-constructed result has an empty appID, which means no answer for this application:
    // the tooltip then gives its general update advice and no chip is made.
    const bool hasResult = !result.appID.isEmpty();
    setToolTip(hasResult ? result.status.detail() + QStringLiteral(" Source: ") + result.source.label() + QStringLiteral(".")
                         : app.updateAdvice());
    setAccessibleName(app.name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(12);

    auto* icon = new QLabel;
    icon->setFixedSize(iconSide, iconSide);
    icon->setPixmap(applicationIcon(app).pixmap(iconSide, iconSide));
    row->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new KitText(app.name, KitFont::make(13.5, QFont::DemiBold), KitSystemColors::label());
    name->setMaxLines(1);
    auto* detail = new KitText(detailLine(app), V3Palette::caption(), KitSystemColors::secondaryLabel());
    detail->setMaxLines(1);
    texts->addWidget(name);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    row->addSpacing(8);

    m_actions = new QWidget;
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(6);
    auto* reveal = new V3IconButton(QStringLiteral("magnifyingglass"), QStringLiteral("Show in File Manager"),
                                    KitSystemColors::accent());
    connect(reveal, &QAbstractButton::clicked, this, [this] { m_controller.revealApplication(m_app); });
    auto* copy = new V3IconButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy details"),
                                  KitSystemColors::secondaryLabel());
    connect(copy, &QAbstractButton::clicked, this, [this] { m_controller.copyDetails({m_app}); });
    m_open = new QPushButton(QStringLiteral("Open"));
    // A value from applicationForOpening stands for a refusal, so the button is enabled only when
    // none comes back.
    m_open->setEnabled(!m_controller.applicationForOpening(m_app));
    connect(m_open, &QPushButton::clicked, this, [this] { m_controller.openApplication(m_app); });
    actions->addWidget(reveal);
    actions->addWidget(copy);
    actions->addWidget(m_open);
    // The actions keep their room while hidden, so the row does not change height on hover.
    QSizePolicy keep = m_actions->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_actions->setSizePolicy(keep);
    m_actions->setVisible(false);
    row->addWidget(m_actions);
    if (hasResult) {
        const AppUpdateStatus::Kind kind = result.status.kind;
        // Blue marks an available update and green an up-to-date application; every other kind,
        // such as unknown or no source, shares the grey.
        const QColor color = kind == AppUpdateStatus::Kind::available ? QColor(0x2F7FEA)
                             : kind == AppUpdateStatus::Kind::upToDate ? QColor(0x248A3D)
                                                                       : QColor(0x6E6E73);
        auto* chip = new QLabel(result.status.chip());
        chip->setObjectName(QStringLiteral("statusChip"));
        chip->setFont(KitFont::make(11, QFont::DemiBold));
        chip->setFixedHeight(20);
        // The radius of 10 is half the fixed height of 20, which rounds the ends fully. An alpha
        // of 31 out of 255 tints the background at about 12% of the text colour.
        chip->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,31); border-radius: 10px; padding: 0 8px;")
                                .arg(color.name()).arg(color.red()).arg(color.green()).arg(color.blue()));
        row->addWidget(chip);
    }
}

void AppListRow::setHovering(bool hovering) {
    m_hovering = hovering;
    // The answer from construction may have gone stale, so it is fetched again just before the
    // button appears; on leaving, the strip is hidden anyway.
    if (hovering)
        m_open->setEnabled(!m_controller.applicationForOpening(m_app));
    m_actions->setVisible(hovering);
    update();
}

void AppListRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void AppListRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void AppListRow::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    // This path doesn't look at the Open button's state, so accepting or refusing is left to the
    // controller.
    m_controller.openApplication(m_app);
}

void AppListRow::paintEvent(QPaintEvent*) {
    if (!m_hovering)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, V3Palette::hover().resolve(KitEnvironment::appearance(this)));
}

} // namespace talvorn
