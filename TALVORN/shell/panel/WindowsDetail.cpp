/*
 * Shows the window a layout would act on, a three-column grid of layout tiles, and a button and
 * footer about window access. The constructor builds the widgets once; refresh() then updates
 * texts, visibility and enabled states, both on the connected model signals and around an action.
 * A tile click goes to apply(), which hands the target window to the model and keeps the tiles
 * disabled through m_busy until the returned future finishes. Entry n of m_tiles belongs to entry
 * n of layouts(), and refresh() relies on that match.
 */
#include "TALVORN/shell/panel/WindowsDetail.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/PressableSurface.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/appearance/Appearance.h"

#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <cmath>
#include <QVBoxLayout>

namespace talvorn {

namespace {

const AdaptiveColor violet{QColor(0x73, 0x57, 0xE8), QColor(0x9D, 0x88, 0xFF), QColor(0x5E, 0x43, 0xD6),
                           QColor(0x9D, 0x88, 0xFF)};
const AdaptiveColor neutralTile{QColor(0xF5, 0xF4, 0xFA), QColor(0x33, 0x32, 0x38), QColor(0xEA, 0xE8, 0xF2),
                                QColor(0x3C, 0x3B, 0x42)};

// A symbol drawn in an adaptive colour, repainted with the appearance.
class SymbolMark final : public QWidget {
public:
    SymbolMark(QString symbol, qreal side, AdaptiveColor color, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_side(side)
        , m_color(std::move(color)) {
        // Rounded up so that a fractional side still fits: 15.2 gives a widget of 16 by 16.
        setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Resolved at paint time, so no stored colour can go stale when the appearance changes.
        KitSymbols::paint(painter, rect(), m_symbol, m_side, m_color.resolve(KitEnvironment::appearance(this)));
    }

private:
    QString m_symbol;
    qreal m_side;
    AdaptiveColor m_color;
};

// One layout: its symbol over its caption on the neutral tile colour; the whole tile takes the click.
class LayoutTile final : public PressableSurface {
public:
    explicit LayoutTile(const WindowsDetail::Layout& layout, QWidget* parent = nullptr)
        : PressableSurface(14, parent) {
        setFill(neutralTile);
        setMinimumHeight(52);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(layout.title);
        auto* stack = new QVBoxLayout(this);
        stack->setSpacing(4);
        stack->setAlignment(Qt::AlignCenter);
        auto* mark = new SymbolMark(layout.symbol, KitSymbols::sideForFont(15), KitSystemColors::label());
        auto* caption = new KitText(layout.title, KitFont::make(12, QFont::DemiBold, KitFont::Design::rounded),
                                    KitSystemColors::label());
        caption->setAlignment(Qt::AlignHCenter);
        stack->addWidget(mark, 0, Qt::AlignHCenter);
        stack->addWidget(caption, 0, Qt::AlignHCenter);
        // The symbol and the caption lie on top of the tile, so a click has to pass through them
        // to reach it.
        letClicksThrough(mark);
        letClicksThrough(caption);
    }

    // Replaces the hint the inner layout would give. With the fixed vertical policy and the
    // minimum height of 52, each tile is 52 high whatever its caption.
    QSize sizeHint() const override { return QSize(80, 52); }
};

} // namespace

const QList<WindowsDetail::Layout>& WindowsDetail::layouts() {
    using A = WindowArrangement;
    // The order is the reading order of the grid, three to a row, so moving an entry moves its
    // tile. The list is built once and stays unchanged, which keeps its indexes in step with
    // m_tiles.
    static const QList<Layout> layouts{
        {A::leftHalf, QStringLiteral("Left"), QStringLiteral("rectangle.lefthalf.filled")},
        {A::maximize, QStringLiteral("Fill"), QStringLiteral("rectangle.fill")},
        {A::rightHalf, QStringLiteral("Right"), QStringLiteral("rectangle.righthalf.filled")},
        {A::leftThird, QStringLiteral("Left ⅓"), QStringLiteral("rectangle.leadingthird.inset.filled")},
        {A::center, QStringLiteral("Center"), QStringLiteral("rectangle.center.inset.filled")},
        {A::rightThird, QStringLiteral("Right ⅓"), QStringLiteral("rectangle.trailingthird.inset.filled")},
        {A::topHalf, QStringLiteral("Top"), QStringLiteral("rectangle.tophalf.filled")},
        {A::restore, QStringLiteral("Restore"), QStringLiteral("arrow.uturn.backward")},
        {A::bottomHalf, QStringLiteral("Bottom"), QStringLiteral("rectangle.bottomhalf.filled")},
    };
    return layouts;
}

WindowsDetail::WindowsDetail(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* targetRow = new QHBoxLayout;
    targetRow->setSpacing(8);
    m_targetSymbol = new SymbolMark(QStringLiteral("macwindow"), KitSymbols::sideForFont(12), violet);
    m_targetText = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::label());
    // The advice with no window to arrange is wider than the panel: it goes on to a second line.
    m_targetText->setMaxLines(2);
    targetRow->addWidget(m_targetSymbol, 0, Qt::AlignVCenter);
    targetRow->addWidget(m_targetText, 1, Qt::AlignVCenter);
    column->addLayout(targetRow);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    for (qsizetype index = 0; index < layouts().size(); ++index) {
        const Layout& layout = layouts()[index];
        auto* tile = new LayoutTile(layout);
        // An explicit minimum replaces the one the caption would ask for, so a long caption cannot
        // force its column wider than the others.
        tile->setMinimumWidth(10);
        connect(tile, &QAbstractButton::clicked, this,
                [this, arrangement = layout.arrangement] { apply(arrangement); });
        // Index 5, "Right ⅓", goes to row 5 / 3 = 1 and column 5 % 3 = 2.
        grid->addWidget(tile, int(index / 3), int(index % 3));
        m_tiles.append(tile);
    }
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);

    m_footerText = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    auto* allow = new KitBorderedButton(QStringLiteral("Check Again"));
    allow->setProminent(true);
    m_allow = allow;
    connect(m_allow, &QAbstractButton::clicked, this, [this] { m_model.refreshWindowAccess(); });
    column->addWidget(m_allow, 0, Qt::AlignLeading);
    column->addWidget(m_footerText);

    // The signals share one member-pointer type, so a single loop can connect them. refresh()
    // reads everything again, whichever of them fired.
    for (auto signal : std::initializer_list<WindowManagementModel::Signal>{&AppModel::moduleStatesChanged, &AppModel::visibleWindowsChanged,
                        &AppModel::windowManagementFeedbackChanged, &AppModel::windowActionInProgressIDChanged,
                        &AppModel::isArrangingBatchChanged, &AppModel::windowBehaviorChanged})
        connect(&m_model, signal, this, &WindowsDetail::refresh);
    // Asked for after the connections are made, so that a change it publishes is not missed. The
    // refresh() that follows fills the texts created empty above, even if no signal comes.
    m_model.refreshVisibleWindows();
    refresh();
}

// Takes the first entry, so the choice of window rests on the model's order. The result is a copy
// and stays valid when the list changes; it is empty when there are no windows.
std::optional<WindowSnapshot> WindowsDetail::target() const {
    const QList<WindowSnapshot>& windows = m_model.visibleWindows();
    if (windows.isEmpty())
        return std::nullopt;
    return windows.first();
}

void WindowsDetail::apply(WindowArrangement arrangement) {
    // Read at the click rather than kept from the last refresh(), so the action uses the model's
    // current first window. Without one the click does nothing.
    const std::optional<WindowSnapshot> window = target();
    if (!window)
        return;
    // Set before refresh(), which reads it to disable the tiles; no second arrangement can be
    // started from them until this one finishes.
    m_busy = true;
    refresh();
    // A child of this view: if the view goes first, the watcher goes with it and the handler does
    // not run on a deleted view.
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // Deleted later because this handler runs inside the watcher's own signal.
        watcher->deleteLater();
        m_busy = false;
        refresh();
    });
    // Set only after finished is connected, so that a future which is already done still clears
    // m_busy.
    watcher->setFuture(m_model.arrange(arrangement, *window));
}

// Derives the display from the model and m_busy, not from what was shown before, so repeated calls
// or signals in another order give the same result.
void WindowsDetail::refresh() {
    const std::optional<WindowSnapshot> window = target();
    m_targetSymbol->setVisible(window.has_value());
    if (window) {
        // An owner "Editor" with the title "notes.txt" reads "Editor · notes.txt".
        m_targetText->setText(window->ownerName + QStringLiteral(" · ") + window->displayTitle());
        m_targetText->setColor(KitSystemColors::label());
    } else {
        m_targetText->setText(QStringLiteral("Click the window you want to arrange, then open this again."));
        m_targetText->setColor(KitSystemColors::secondaryLabel());
    }

    for (qsizetype index = 0; index < m_tiles.size(); ++index) {
        const WindowArrangement arrangement = layouts()[index].arrangement;
        // A returned text is the reason the arrangement cannot run: it disables the tile and
        // becomes its tooltip. Without one the tooltip is the arrangement's title, also while
        // m_busy keeps the tile disabled. The model is asked even when there is no target window.
        const std::optional<QString> blocker = m_model.windowActionBlocker(arrangement, window);
        m_tiles[index]->setEnabled(!m_busy && !blocker);
        m_tiles[index]->setToolTip(blocker.value_or(arrangementTitle(arrangement)));
    }

    const std::optional<ModuleState> state = m_model.moduleState(TalvornModule::windows);
    // A missing module state counts as not granted, so the button and the fixed hint show until
    // the model reports the permission.
    const bool granted = state && state->permission == ModulePermissionState::granted;
    m_allow->setVisible(!granted);
    if (granted) {
        const std::optional<WindowManagementFeedback>& feedback = m_model.windowManagementFeedback();
        // Without feedback the old message is cleared as well as hidden.
        m_footerText->setText(feedback ? feedback->message : QString());
        m_footerText->setVisible(feedback.has_value());
    } else {
        m_footerText->setText(QStringLiteral("Moving other apps' windows needs an X11 session with an EWMH window manager."));
        m_footerText->setVisible(true);
    }
}

} // namespace talvorn
