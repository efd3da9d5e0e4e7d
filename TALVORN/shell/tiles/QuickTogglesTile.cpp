#include "TALVORN/shell/tiles/QuickTogglesTile.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/launcher/commands/LauncherSystemCommand.h"
#include "TALVORN/shell/tiles/TileHeader.h"
#include "platform/appearance/Appearance.h"

#include <QGridLayout>
#include <cmath>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// One cell of the grid: the symbol over the title on a faint rounded square. The title shrinks to 80 %
// before it is cut, on one line.
class ToggleCell final : public QAbstractButton {
public:
    ToggleCell(const QString& symbol, const QString& title, QWidget* parent = nullptr)
        : QAbstractButton(parent), m_symbol(symbol) {
        setText(title);
        setToolTip(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(10, 44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {64, 48}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = KitSystemColors::label().resolve(appearance);
        QColor fill = ink;
        fill.setAlphaF(isDown() ? 0.12 : 0.06);
        painter.fillPath(KitShapes::continuousRoundedRect(QRectF(rect()), 10), fill);
        if (!isEnabled())
            painter.setOpacity(0.35);
        const qreal side = KitSymbols::sideForFont(14);
        const QRectF symbolBox(0, height() / 2.0 - side - 2, width(), side);
        KitSymbols::paint(painter, symbolBox, m_symbol, side, ink);
        QFont font = KitFont::make(10.5, QFont::Medium);
        const int room = width() - 6;
        const qreal advance = QFontMetricsF(font).horizontalAdvance(text());
        if (advance > room) {
            const qreal scale = std::max(0.8, room / advance);
            // The kit's fonts are sized in pixels.
            if (font.pixelSize() > 0)
                font.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale))));
            else
                font.setPointSizeF(font.pointSizeF() * scale);
        }
        painter.setFont(font);
        painter.setPen(ink);
        const QString shown = QFontMetrics(font).elidedText(text(), Qt::ElideRight, room);
        painter.drawText(QRectF(3, height() / 2.0 + 2, room, QFontMetricsF(font).height()), Qt::AlignHCenter | Qt::AlignTop,
                         shown);
    }

private:
    QString m_symbol;
};

} // namespace

const QList<QuickTogglesTile::Toggle>& QuickTogglesTile::toggles() {
    using A = platform::SystemAction;
    static const QList<Toggle> list{
        {QStringLiteral("Dark Mode"), QStringLiteral("circle.lefthalf.filled"), A::darkMode},
        {QStringLiteral("Hidden Files"), QStringLiteral("eye"), A::hiddenFiles},
        {QStringLiteral("Lock Screen"), QStringLiteral("lock.fill"), A::lockScreen},
        {QStringLiteral("Screen Saver"), QStringLiteral("sparkles.tv"), A::screenSaver},
        {QStringLiteral("Displays Off"), QStringLiteral("display"), A::displaysOff},
        {QStringLiteral("Eject All"), QStringLiteral("eject.fill"), A::ejectAll},
    };
    return list;
}

QuickTogglesTile::QuickTogglesTile(platform::SystemActions* actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_message(new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel())) {
    setAccessibleName(QStringLiteral("Quick Toggles"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new TileHeader(QStringLiteral("switch.2"), DSCategory::devices, false, QStringLiteral("Quick Toggles"),
                                     QStringLiteral("One click each")));
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    int index = 0;
    for (const Toggle& toggle : toggles()) {
        auto* cell = new ToggleCell(toggle.symbol, toggle.id);
        const std::optional<QString> reason =
            actions ? actions->unavailableReason(toggle.action)
                    : std::optional<QString>(QStringLiteral("This session offers no system actions."));
        if (reason) {
            cell->setEnabled(false);
            cell->setToolTip(toggle.id + QStringLiteral(": ") + *reason);
        }
        connect(cell, &QAbstractButton::clicked, this, [this, toggle] { run(toggle); });
        grid->addWidget(cell, index / 3, index % 3);
        m_buttons.append(cell);
        ++index;
    }
    for (int columnIndex = 0; columnIndex < 3; ++columnIndex)
        grid->setColumnStretch(columnIndex, 1);
    column->addLayout(grid);
    m_message->setMaxLines(2);
    m_message->hide();
    column->addWidget(m_message);
    column->addStretch(1);
}

QAbstractButton* QuickTogglesTile::button(const QString& id) const {
    for (QAbstractButton* button : m_buttons) {
        if (button->text() == id)
            return button;
    }
    return nullptr;
}

QString QuickTogglesTile::message() const {
    return m_message->isHidden() ? QString() : m_message->text();
}

void QuickTogglesTile::run(const Toggle& toggle) {
    m_message->hide();
    const QPointer<QuickTogglesTile> self(this);
    const auto done = [self](std::expected<void, platform::PlatformError> outcome) {
        if (!self)
            return;
        if (outcome) {
            self->m_message->hide();
            return;
        }
        self->m_message->setText(outcome.error().message);
        self->m_message->show();
    };
    // Hidden Files and Eject All are the launcher's commands too.
    if (toggle.action == platform::SystemAction::hiddenFiles)
        runSystemCommand(m_actions, LauncherSystemCommand::hiddenFiles, done);
    else if (toggle.action == platform::SystemAction::ejectAll)
        runSystemCommand(m_actions, LauncherSystemCommand::ejectAll, done);
    else if (m_actions)
        m_actions->run(toggle.action, done);
}

} // namespace talvorn
