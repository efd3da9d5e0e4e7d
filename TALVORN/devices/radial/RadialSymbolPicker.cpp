/*
 * Lets the user pick one icon from a fixed, grouped set through a button and a searchable popup. A
 * click on the button creates the popup on first use, rebuilds its rows from the filtered groups,
 * sizes and places it, then shows it. Clicking a cell hides the popup and emits `picked` on the
 * picker, but the picker's own symbol changes through setSymbol, so the listener has to pass the
 * choice back for the button and highlight to follow. Query and symbol live in the picker, which
 * is why the popup can discard and recreate its rows freely.
 */
#include "TALVORN/devices/radial/RadialSymbolPicker.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr int cellSide = 34;
constexpr int cellSpacing = 6;
constexpr int columns = 8;
constexpr int popupWidth = 330;

// One icon of the grid: the symbol on a rounded quiet fill, or on the accent at 22 % when it is the
// slice's icon.
class SymbolCell final : public QAbstractButton {
public:
    SymbolCell(const QString& symbol, bool current, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_current(current) {
        setFixedSize(cellSide, cellSide);
        setCursor(Qt::PointingHandCursor);
        // This class is local to the file and cells() returns plain QAbstractButton pointers, so
        // the property is how code elsewhere learns which symbol a cell stands for.
        setProperty("symbol", symbol);
        const QString readable = RadialSymbolPicker::readableName(symbol);
        setToolTip(readable);
        setAccessibleName(readable);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The current state wins over hover: a current cell keeps its translucent accent under the
        // pointer, and the hover colour replaces the track colour on the others.
        QColor fill = m_current ? V3Palette::accent().resolve(appearance) : V3Palette::track().resolve(appearance);
        if (m_current)
            fill.setAlphaF(0.22);
        else if (underMouse())
            fill = V3Palette::hover().resolve(appearance);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, fill);
        KitSymbols::paint(painter, QRectF(rect()), m_symbol, 18, KitSystemColors::label().resolve(appearance));
    }

private:
    QString m_symbol;
    bool m_current;
};

// Adjacent literals join into one string that is split at single spaces. A continued line must
// therefore end with exactly one space: without it two names would fuse, and a second space would
// yield an empty name.
QList<RadialSymbolGroup> buildGroups() {
    auto group = [](const char* title, const char* names) {
        return RadialSymbolGroup{QString::fromUtf8(title), QString::fromLatin1(names).split(u' ')};
    };
    return {
        group("Windows", "rectangle.lefthalf.filled rectangle.righthalf.filled rectangle.tophalf.filled "
                         "rectangle.bottomhalf.filled rectangle.inset.filled rectangle.split.3x1 rectangle.split.2x2 "
                         "macwindow macwindow.on.rectangle arrow.up.left.and.arrow.down.right "
                         "arrow.down.right.and.arrow.up.left rectangle.center.inset.filled"),
        group("Media", "play.fill pause.fill playpause.fill forward.fill backward.fill speaker.wave.2.fill "
                       "speaker.slash.fill mic.fill mic.slash.fill music.note headphones video.fill"),
        group("Capture", "camera.viewfinder viewfinder rectangle.dashed record.circle text.viewfinder photo "
                         "camera.fill scissors"),
        group("Everyday", "star.fill heart.fill bolt.fill flame.fill sparkles bell.fill bookmark.fill flag.fill "
                          "tag.fill paperplane.fill envelope.fill message.fill phone.fill calendar clock.fill "
                          "alarm.fill checkmark.circle.fill list.bullet note.text pencil trash.fill lock.fill key.fill "
                          "person.fill house.fill cart.fill gift.fill"),
        group("Files & web", "doc.fill folder.fill tray.full.fill archivebox.fill externaldrive.fill globe link "
                             "safari square.and.arrow.up square.and.arrow.down doc.on.clipboard.fill doc.on.doc.fill"),
        group("Tools", "gearshape.fill wrench.and.screwdriver.fill hammer.fill terminal.fill keyboard command "
                       "magnifyingglass circle.grid.2x2.fill square.stack.3d.up.fill wand.and.stars lightbulb.fill "
                       "moon.fill sun.max.fill cup.and.saucer.fill power wifi battery.100percent display printer.fill "
                       "gamecontroller.fill"),
    };
}

} // namespace

RadialSymbolPicker::RadialSymbolPicker(const QString& symbol, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QToolButton(this);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(QStringLiteral("Change Icon…"));
    button->setToolTip(QStringLiteral("Choose the slice's icon"));
    button->setIconSize(QSize(18, 18));
    m_button = button;
    layout->addWidget(button);
    connect(button, &QToolButton::clicked, this, &RadialSymbolPicker::openPopup);
    // Needs m_button, so it comes after the assignment above.
    refreshButton();
}

// The popup is created without a parent, so the picker owns it and deletes it here; the pointer is
// null if the popup was never opened. The popup holds a reference to the picker and must not
// outlive it.
RadialSymbolPicker::~RadialSymbolPicker() {
    delete m_popup;
}

const QList<RadialSymbolGroup>& RadialSymbolPicker::iconGroups() {
    static const QList<RadialSymbolGroup> groups = buildGroups();
    return groups;
}

QString RadialSymbolPicker::readableName(const QString& symbol) {
    const QStringList parts = symbol.split(u'.', Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString& part : parts) {
        // "checkmark.circle.fill" becomes "checkmark", while "circle.grid.2x2.fill" becomes
        // "circle grid 2x2". The exception tests the text at the start of the whole symbol, not
        // the position of the part, so a later "circle" would also stay in a name that begins with
        // "circle".
        const bool suffix = part == u"fill" || part == u"filled" || part == u"circle";
        if (!suffix || symbol.startsWith(part))
            kept << part;
    }
    return kept.join(u' ');
}

QList<RadialSymbolGroup> RadialSymbolPicker::filteredGroups(const QString& query) {
    // Empty parts are skipped, so a query of nothing but spaces counts as no query and returns the
    // full set.
    const QStringList words = query.toLower().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return iconGroups();
    QList<RadialSymbolGroup> result;
    for (const RadialSymbolGroup& group : iconGroups()) {
        const QString title = group.title.toLower();
        RadialSymbolGroup matching{group.title, {}};
        for (const QString& symbol : group.symbols) {
            const QString readable = readableName(symbol).toLower();
            // Each word may match the icon or the title, as a substring. "media" keeps the whole
            // Media group, and "media mic" narrows it to "mic" and "mic slash". "fill" finds
            // nothing, because readableName has dropped it.
            if (std::all_of(words.begin(), words.end(),
                            [&](const QString& word) { return readable.contains(word) || title.contains(word); }))
                matching.symbols << symbol;
        }
        if (!matching.symbols.isEmpty())
            result << matching;
    }
    return result;
}

void RadialSymbolPicker::setSymbol(const QString& symbol) {
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    refreshButton();
    // This can run inside a cell's click, when the listener of `picked` calls setSymbol; rebuild
    // is written to allow that.
    if (m_popup)
        m_popup->rebuild();
}

void RadialSymbolPicker::refreshButton() {
    const QString shown = m_symbol.isEmpty() ? QStringLiteral("circle") : m_symbol;
    m_button->setIcon(QIcon(KitSymbols::pixmap(shown, 18, KitSystemColors::label().resolve(KitEnvironment::appearance(this)),
                                               devicePixelRatioF())));
}

void RadialSymbolPicker::openPopup() {
    if (!m_popup)
        m_popup = new RadialSymbolPopup(*this);
    // The rows must exist before adjustSize, and the size must be settled before the position is
    // computed from the popup's height.
    m_popup->rebuild();
    m_popup->adjustSize();
    // Above the button, as far as the screen allows.
    const QPoint top = m_button->mapToGlobal(QPoint(0, 0));
    // With the button's top at y 500 and a popup 360 high, the popup starts at 136, leaving a gap
    // of 4. With the top at 200 the result is -164, so on a screen starting at 0 it opens 4 below
    // the button instead.
    QPoint at(top.x(), top.y() - m_popup->height() - 4);
    if (const QScreen* screen = m_button->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.y() < area.top())
            at.setY(m_button->mapToGlobal(QPoint(0, m_button->height())).y() + 4);
        // std::clamp needs a lower bound no greater than the upper one; the inner max ensures this
        // when the popup is wider than the screen area.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    m_popup->searchField().setFocus();
}

// Members are initialised in the order the header declares them, and the layout and the empty text
// both use m_groups, so m_groups must stay declared before them.
RadialSymbolPopup::RadialSymbolPopup(RadialSymbolPicker& picker)
    : QFrame(nullptr, Qt::Popup)
    , m_picker(picker)
    , m_search(new KitTextField(QStringLiteral("Search icons"), QStringLiteral("Search icons"), this))
    , m_groups(new QWidget)
    , m_groupsLayout(new QVBoxLayout(m_groups))
    , m_empty(new KitText(QString(), V3Palette::detail(), KitSystemColors::secondaryLabel(), m_groups)) {
    setObjectName(QStringLiteral("RadialSymbolPopup"));
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(popupWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    m_search->setText(picker.m_query);
    layout->addWidget(m_search);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(300);
    m_groupsLayout->setContentsMargins(0, 0, 0, 0);
    m_groupsLayout->setSpacing(12);
    m_empty->setMaxLines(0);
    // The scroll area takes ownership of m_groups, which had no parent until now. Its layout has
    // to be in place before this call.
    scroll->setWidget(m_groups);
    layout->addWidget(scroll);
    // textEdited fires for the user's typing and not for setText, so filling the field from code
    // does not trigger a rebuild.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_picker.m_query = text;
        rebuild();
    });
}

QList<QAbstractButton*> RadialSymbolPopup::cells() const {
    // The search is recursive because the cells sit inside grid widgets; creation order gives
    // group order, then order within the group.
    return m_groups->findChildren<QAbstractButton*>();
}

void RadialSymbolPopup::rebuild() {
    // Deleting a layout item leaves its widget alive, so the widgets are removed separately below.
    while (QLayoutItem* item = m_groupsLayout->takeAt(0))
        delete item;
    // A cell's own click can lead here: the old rows go later, but out of the tree at once, so that
    // cells() sees only the new ones.
    for (QWidget* old : m_groups->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The empty text is created once and reused, so it must survive the clearing.
        if (old == m_empty)
            continue;
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    const QList<RadialSymbolGroup> groups = RadialSymbolPicker::filteredGroups(m_picker.m_query);
    for (const RadialSymbolGroup& group : groups) {
        m_groupsLayout->addWidget(new KitText(group.title, V3Palette::caption(), KitSystemColors::secondaryLabel(), m_groups));
        auto* grid = new QWidget(m_groups);
        auto* cellsLayout = new QGridLayout(grid);
        cellsLayout->setContentsMargins(0, 0, 0, 0);
        cellsLayout->setHorizontalSpacing(cellSpacing);
        cellsLayout->setVerticalSpacing(cellSpacing);
        cellsLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        for (qsizetype i = 0; i < group.symbols.size(); ++i) {
            const QString symbol = group.symbols[i];
            auto* cell = new SymbolCell(symbol, symbol == m_picker.symbol(), grid);
            // The symbol is captured by value because the group list ends with this function. The
            // popup hides before the signal goes out, and the captured name stays valid during the
            // emit even if the listener triggers a rebuild, since the old cell is deleted later.
            connect(cell, &QAbstractButton::clicked, this, [this, symbol] {
                hide();
                emit m_picker.picked(symbol);
            });
            // Index 10 lands in row 1, column 2.
            cellsLayout->addWidget(cell, int(i / columns), int(i % columns));
        }
        m_groupsLayout->addWidget(grid);
    }
    m_empty->setText(QStringLiteral("No icon matches “%1”.").arg(m_picker.m_query));
    m_empty->setVisible(groups.isEmpty());
    // The clearing loop took this text out of the layout too, so it is added again each time. The
    // stretch after it keeps a short result at the top.
    m_groupsLayout->addWidget(m_empty);
    m_groupsLayout->addStretch(1);
}

} // namespace talvorn
