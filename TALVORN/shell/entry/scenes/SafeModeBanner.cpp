/*
 * Shows the safe-mode reason from the model, a hint on how long module changes last, and two
 * buttons. The constructor lays everything out and connects the signals; refresh then writes the
 * texts, at first and again whenever the model reports persistsModuleChoicesChanged. Both buttons
 * ask in a modal dialog before they have the model act, one to relaunch and the other to keep the
 * choices. The banner stores no copy of the model's flags, so each refresh reads them anew.
 */
#include "TALVORN/shell/entry/scenes/SafeModeBanner.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/shell/entry/scenes/ConfirmRestart.h"
#include "TALVORN/shell/entry/scenes/SceneResources.h"
#include "TALVORN/shell/model/AppModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

const QColor orange(255, 149, 0);
constexpr int title2PixelSize = 22;
constexpr int headlinePixelSize = 13;
constexpr int calloutPixelSize = 12;
constexpr int secondaryTextAlpha = 150;

// The rounded orange surface the banner's row sits on.
class BannerSurface final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr qreal radius = 10;
        constexpr qreal border = 1;
        QPainterPath outer;
        outer.addRoundedRect(QRectF(rect()), radius, radius);
        QColor fill = orange;
        fill.setAlphaF(0.12f);
        painter.fillPath(outer, fill);
        // Drawn inside the shape: the pen runs half a point in from the edge.
        QPainterPath inner;
        const QRectF inset = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        // The radius shrinks by the same 0.5, to 9.5, so the stroke's outer edge follows the
        // fill's radius of 10.
        inner.addRoundedRect(inset, radius - border / 2, radius - border / 2);
        QColor stroke = orange;
        stroke.setAlphaF(0.35f);
        painter.setPen(QPen(stroke, border));
        painter.drawPath(inner);
    }
};

// Draws the SVG at device resolution and uses only its alpha: SourceIn replaces the colour of what
// was drawn with orange and leaves transparent pixels transparent.
QPixmap shieldSymbol(qreal devicePixelRatio) {
    // The symbol lives in the bundled resources, which must be registered before the renderer
    // opens its path.
    ensureSceneResources();
    // At ratio 1.5 the 22-point symbol is drawn 33 pixels wide; the ratio set on the pixmap below
    // brings it back to 22 in the layout.
    const int pixels = qRound(title2PixelSize * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer(QStringLiteral(":/talvorn/scenes/shield-shaded.svg")).render(&painter);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), orange);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

// Family and other traits come from the base; KitFont supplies only the pixel size it makes of the
// requested one.
QFont fontOfSize(const QFont& base, int pixelSize, bool bold) {
    QFont font = base;
    font.setPixelSize(KitFont::make(pixelSize, QFont::Normal).pixelSize());
    font.setBold(bold);
    return font;
}

} // namespace

SafeModeBanner::SafeModeBanner(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_headline(new QLabel(QStringLiteral("Safe Mode")))
    , m_sentence(new QLabel)
    , m_hint(new QLabel)
    , m_restart(new QPushButton(QStringLiteral("Restart Normally…")))
    , m_keep(new QPushButton(QStringLiteral("Keep These Module Choices…"))) {
    // The surface is only 12% orange, so the window colour is filled in behind it.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setAccessibleName(QStringLiteral("Safe Mode"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 10, 16, 10);
    auto* surface = new BannerSurface;
    outer->addWidget(surface);

    auto* row = new QHBoxLayout(surface);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);

    auto* symbol = new QLabel;
    symbol->setPixmap(shieldSymbol(devicePixelRatioF()));
    symbol->setAccessibleName(QString());
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_headline->setFont(fontOfSize(font(), headlinePixelSize, true));
    m_headline->setAccessibleDescription(QStringLiteral("Header"));
    m_sentence->setWordWrap(true);
    m_hint->setWordWrap(true);
    m_hint->setFont(fontOfSize(font(), calloutPixelSize, false));
    // The palette's own text colour is kept and only its alpha lowered, to 150 of 255 or about
    // 59%, so the hint is dimmer in light and dark palettes alike.
    QPalette secondary = m_hint->palette();
    QColor secondaryText = secondary.color(QPalette::WindowText);
    secondaryText.setAlpha(secondaryTextAlpha);
    secondary.setColor(QPalette::WindowText, secondaryText);
    m_hint->setPalette(secondary);
    for (QLabel* label : {m_headline, m_sentence, m_hint}) {
        label->setMinimumWidth(280);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        texts->addWidget(label);
    }
    texts->addStretch();
    // The labels have no parent until here: attaching the column to the surface's layout hands
    // them to the surface, which then owns them.
    row->addLayout(texts, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_restart, 0, Qt::AlignRight);
    buttons->addWidget(m_keep, 0, Qt::AlignRight);
    buttons->addStretch();
    row->addLayout(buttons, 0);

    connect(m_restart, &QPushButton::clicked, this, &SafeModeBanner::restartNormally);
    connect(m_keep, &QPushButton::clicked, this, &SafeModeBanner::confirmKeepingChoices);
    connect(&m_model, &AppModel::persistsModuleChoicesChanged, this, &SafeModeBanner::refresh);

    // An explicit hide keeps the banner hidden when its parent is shown.
    if (!m_model.safeMode())
        hide();
    refresh();
}

QString SafeModeBanner::headline() const {
    return m_headline->text();
}

QString SafeModeBanner::sentence() const {
    return m_sentence->text();
}

QString SafeModeBanner::hint() const {
    return m_hint->text();
}

// Picks one of three hints: saved choices win over a known module, and a known module wins over
// the general advice. Outside safe mode it returns early and leaves the labels as they are.
void SafeModeBanner::refresh() {
    const std::optional<SafeModeReason>& reason = m_model.safeMode();
    if (!reason)
        return;
    const bool persists = m_model.persistsModuleChoices();
    m_sentence->setText(persists ? reason->message()
                                 : reason->message() +
                                       QStringLiteral(" Your saved module choices haven't changed."));
    if (persists)
        m_hint->setText(
            QStringLiteral("The modules that are on now are saved, and further changes are saved too."));
    else if (reason->module)
        m_hint->setText(
            QStringLiteral("Turn %1 on again to try once more. Changes last until TALVORN quits unless "
                           "you keep them.")
                .arg(moduleTitle(*reason->module)));
    else
        m_hint->setText(QStringLiteral("Turn modules on one at a time to find a problem. Changes last until "
                                       "TALVORN quits unless you keep them."));
    // Once choices are being saved there is nothing left to keep, so the button goes.
    m_keep->setVisible(!persists);
}

void SafeModeBanner::restartNormally() {
    // Checked before asking, so that the user isn't offered a restart the model can't carry out.
    if (!m_model.canRelaunch())
        return;
    if (confirmRestart(false, window()))
        m_model.relaunch({});
}

void SafeModeBanner::confirmKeepingChoices() {
    QMessageBox dialog(window());
    dialog.setIcon(QMessageBox::Question);
    dialog.setText(QStringLiteral("Keep the modules that are on now?"));
    dialog.setInformativeText(QStringLiteral("TALVORN saves which modules are on now and starts with them "
                                             "next time. Modules that are off stay off."));
    QPushButton* keep = dialog.addButton(QStringLiteral("Keep Module Choices"), QMessageBox::AcceptRole);
    QPushButton* cancel = dialog.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    dialog.setDefaultButton(keep);
    // Escape or closing the dialog counts as Cancel and leaves the model untouched.
    dialog.setEscapeButton(cancel);
    dialog.exec();
    // The banner isn't updated here: its texts and button change only when
    // persistsModuleChoicesChanged arrives.
    if (dialog.clickedButton() == keep)
        m_model.keepModuleChoices();
}

} // namespace talvorn
