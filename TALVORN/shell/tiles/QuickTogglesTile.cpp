/*
 * Lays out six system actions as a grid of cells and runs one when its cell is clicked. The
 * constructor walks the list from toggles, makes a cell for each entry and disables those the
 * session gives a reason against. A click passes the entry to run, which hides the old message and
 * hands the action on with a callback. The outcome comes back through that callback, and a
 * failure's text appears on the line below the grid until the next run or success hides it.
 */
#include "TALVORN/shell/tiles/QuickTogglesTile.h"

#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/launcher/commands/LauncherSystemCommand.h"
#include "TALVORN/shell/tiles/TileHeader.h"
#include "platform/appearance/Appearance.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// One cell of the grid: the symbol over the title on a faint rounded square. Three cells share a
// half-width tile, narrower than most titles on one line: the title takes a second line at a word's
// end and shrinks to 80 % before it is cut.
class ToggleCell final : public QAbstractButton {
public:
    static constexpr int titleSides = 2;
    static constexpr int symbolGap = 2;

    ToggleCell(const QString& symbol, const QString& title, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_title(new FittingText(title, KitFont::make(10.5, QFont::Medium), KitSystemColors::label(), 2, 0.8, this)) {
        // The cell paints no button text of its own, since the title widget draws it. The text is
        // still set because QuickTogglesTile::button finds a cell by it.
        setText(title);
        setToolTip(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(10, KitFont::textLength(44));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }

    QSize sizeHint() const override { return {64, KitFont::textLength(48)}; }

protected:
    // The title is a widget of its own, so the painter opacity that fades the symbol in paintEvent
    // doesn't reach it. It is faded here through its colour, by the same factor.
    void changeEvent(QEvent* event) override {
        QAbstractButton::changeEvent(event);
        if (event->type() == QEvent::EnabledChange)
            m_title->setColor(isEnabled() ? KitSystemColors::label() : KitSystemColors::label().withOpacity(disabledOpacity));
    }

    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        place();
    }

    void paintEvent(QPaintEvent*) override {
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = KitSystemColors::label().resolve(appearance);
        QColor fill = ink;
        // A held cell has twice the ink of a resting one, 12 % against 6 %.
        fill.setAlphaF(isDown() ? 0.12 : 0.06);
        painter.fillPath(KitShapes::continuousRoundedRect(QRectF(rect()), 10), fill);
        // Set after the background is filled, so a disabled cell keeps its square as it was and
        // only the symbol fades.
        if (!isEnabled())
            painter.setOpacity(disabledOpacity);
        // The symbol is placed upwards from the title's top edge, so it relies on the geometry
        // place gave the title. Both must use the same symbol size and gap, or the block is no
        // longer centred.
        const qreal side = KitSymbols::sideForFont(14);
        KitSymbols::paint(painter, QRectF(0, m_title->y() - symbolGap - side, width(), side), m_symbol, side, ink);
    }

private:
    static constexpr qreal disabledOpacity = 0.35;

    // The symbol and the title's lines as one block in the cell's middle.
    void place() {
        const int room = std::max(0, width() - 2 * titleSides);
        const int lines = m_title->heightForWidth(room);
        const int block = int(std::ceil(KitSymbols::sideForFont(14))) + symbolGap + lines;
        // Say the cell is 48 high, the symbol 17 and the title 26: the block is 17 + 2 + 26 = 45,
        // its top is (48 - 45) / 2 = 1, and the title starts at 1 + 45 - 26 = 20. The symbol then
        // fills 1 to 18. In a cell lower than the block the top stays at 0, and the overflow is at
        // the bottom.
        m_title->setGeometry(titleSides, std::max(0, (height() - block) / 2) + block - lines, room, lines);
    }

    QString m_symbol;
    FittingText* m_title;
};

} // namespace

// Built at the first call and kept for the life of the program, so the reference stays valid. The
// id is also the cell's title and the key for button, so two entries must not share one.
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
        // An empty optional means the action can run. Without actions a fixed reason takes its
        // place, which disables every cell through the same branch.
        const std::optional<QString> reason =
            actions ? actions->unavailableReason(toggle.action)
                    : std::optional<QString>(QStringLiteral("This session offers no system actions."));
        if (reason) {
            cell->setEnabled(false);
            cell->setToolTip(toggle.id + QStringLiteral(": ") + *reason);
        }
        // The entry is captured by value, so the slot doesn't depend on the loop's reference.
        connect(cell, &QAbstractButton::clicked, this, [this, toggle] { run(toggle); });
        // Fills the rows from the left, three to a row: index 4 lands in row 1, column 1.
        grid->addWidget(cell, index / 3, index % 3);
        m_buttons.append(cell);
        ++index;
    }
    for (int columnIndex = 0; columnIndex < 3; ++columnIndex)
        grid->setColumnStretch(columnIndex, 1);
    column->addLayout(grid);
    m_message->setMaxLines(2);
    // Hidden is also the record that there is nothing to report: message returns an empty string
    // for it.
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

// Asks isHidden rather than isVisible, because a message shown on a tile that isn't on screen is
// not visible but still counts.
QString QuickTogglesTile::message() const {
    return m_message->isHidden() ? QString() : m_message->text();
}

void QuickTogglesTile::run(const Toggle& toggle) {
    m_message->hide();
    // The outcome may arrive after the tile is gone. The callback therefore holds a guarded
    // pointer, which turns null with the tile, and not a bare this.
    const QPointer<QuickTogglesTile> self(this);
    const auto done = [self](std::expected<void, platform::PlatformError> outcome) {
        if (!self)
            return;
        // Of two runs under way at once, the outcome that arrives last decides what the line says:
        // a success hides an earlier failure.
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
