/*
 * Shows the rings as chips, draws the level being edited as a ring, and edits its slices through a
 * side pane. Three members say where the user is: m_menuID names the ring, m_path the slices
 * opened below it, and m_selected one slice on that level. They hold ids, not indexes, so they
 * survive reordering. Slice edits go through change, which hands the controller a function that
 * applies RadialRings::editLevel to the preferences. Then refresh, called directly or through the
 * controller's preferencesChanged signal, reads the preferences again and updates the widgets.
 */
#include "TALVORN/devices/radial/RadialRingEditor.h"

#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/devices/radial/RadialColors.h"
#include "TALVORN/devices/radial/RadialController.h"
#include "TALVORN/devices/radial/RadialItemEditor.h"
#include "TALVORN/devices/radial/RadialRingView.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace RadialRings {

// An unset id, or one whose ring has since been removed, falls back to the Everywhere ring, so
// callers need no check for a stale id.
RadialMenu currentMenu(const RadialPreferences& preferences, const std::optional<QUuid>& menuID) {
    if (menuID) {
        const auto found = std::ranges::find(preferences.menus, *menuID, &RadialMenu::id);
        if (found != preferences.menus.end())
            return *found;
    }
    return preferences.everywhereMenu();
}

namespace {

// The slice with `id` in `items`; null when none.
const RadialItem* sliceWithID(const std::vector<RadialItem>& items, const QUuid& id) {
    const auto found = std::ranges::find(items, id, &RadialItem::id);
    return found != items.end() ? &*found : nullptr;
}

// Applies `change` at the end of `path` below `items`; false when a slice of the path is missing.
bool editBelow(std::vector<RadialItem>& items, QList<QUuid>::const_iterator step, QList<QUuid>::const_iterator end,
               const std::function<void(std::vector<RadialItem>&)>& change) {
    // The path is used up, so `items` is the level to edit. The size limit is enforced after the
    // change, so no edit can leave more than maximumItems on its level; surplus slices at the end
    // are dropped.
    if (step == end) {
        change(items);
        if (items.size() > size_t(RadialMenu::maximumItems))
            items.resize(size_t(RadialMenu::maximumItems));
        return true;
    }
    const auto found = std::ranges::find(items, *step, &RadialItem::id);
    if (found == items.end())
        return false;
    // Works on a copy of the children and puts it back only once the deeper call succeeds, so a
    // broken path changes nothing on the way. For a path of two ids this recurses twice, then
    // writes back the inner level first and the outer one last. A slice without children is
    // treated as having an empty list, so it ends up with a children list even if it had none.
    std::vector<RadialItem> children = found->children.value_or(std::vector<RadialItem>{});
    if (!editBelow(children, std::next(step), end, change))
        return false;
    found->children = std::move(children);
    return true;
}

} // namespace

// Walks down one level per id, an empty path giving the ring's top level. An id that is not found
// gives an empty list, which callers cannot tell from a submenu without slices.
std::vector<RadialItem> levelItems(const RadialMenu& menu, const QList<QUuid>& path) {
    std::vector<RadialItem> items = menu.items;
    for (const QUuid& id : path) {
        const RadialItem* slice = sliceWithID(items, id);
        if (!slice)
            return {};
        // value_or builds a separate vector before the assignment replaces `items`, which matters
        // because `slice` points into the old contents.
        items = slice->children.value_or(std::vector<RadialItem>{});
    }
    return items;
}

QString levelTitle(const RadialMenu& menu, const QList<QUuid>& path) {
    std::vector<RadialItem> items = menu.items;
    QString title;
    for (const QUuid& id : path) {
        const RadialItem* slice = sliceWithID(items, id);
        if (!slice)
            return {};
        // The title is copied before `items` is replaced, since `slice` dangles after the next
        // line. For a path of two ids the second slice's title wins; an empty path gives an empty
        // title.
        title = slice->title;
        items = slice->children.value_or(std::vector<RadialItem>{});
    }
    return title;
}

bool editLevel(RadialPreferences& preferences, const QUuid& menuID, const QList<QUuid>& path,
               const std::function<void(std::vector<RadialItem>&)>& change) {
    const auto menu = std::ranges::find(preferences.menus, menuID, &RadialMenu::id);
    if (menu == preferences.menus.end())
        return false;
    std::vector<RadialItem> items = menu->items;
    if (!editBelow(items, path.begin(), path.end(), change))
        return false;
    menu->items = std::move(items);
    return true;
}

void moveSlice(std::vector<RadialItem>& items, const QUuid& id, int offset) {
    const auto found = std::ranges::find(items, id, &RadialItem::id);
    if (found == items.end())
        return;
    const auto count = qsizetype(items.size());
    const qsizetype from = found - items.begin();
    // Wraps round at both ends: with 5 slices, moving index 0 by -1 gives (-1 % 5 + 5) % 5 = 4,
    // and index 4 by +1 gives 0. The added count is needed because % keeps the sign of a negative
    // left side in C++. The count cannot be zero here, as a slice was found.
    const qsizetype to = ((from + offset) % count + count) % count;
    // The two slices change places and the others stay put, so a wrap exchanges the first and last
    // instead of shifting the whole row.
    std::swap(items[size_t(from)], items[size_t(to)]);
}

const QList<ReadyMade>& readyMadeSets() {
    using C = RadialCommand;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order of the commands becomes the order of the slices once slicesOf turns them
    // into items. No set here holds more than 8 commands.
    static const QList<ReadyMade> sets{
        {QStringLiteral("rectangle.split.2x1"), QStringLiteral("Windows"),
         QStringLiteral("Halves, fill, center, next display, restore."),
         {C::leftHalf, C::rightHalf, C::topHalf, C::bottomHalf, C::maximize, C::center, C::nextDisplay, C::restoreWindow}},
        {QStringLiteral("music.note"), QStringLiteral("Media"),
         QStringLiteral("Play, skip, volume and mute, also for your mouse."),
         {C::playPause, C::nextTrack, C::volumeUp, C::muteSound, C::previousTrack, C::volumeDown, C::toggleMicrophone}},
        {QStringLiteral("camera.viewfinder"), QStringLiteral("Capture"),
         QStringLiteral("Screenshots, recording, text and the clipboard."),
         {C::screenshotArea, C::screenshotWindow, C::recordScreen, C::captureText, C::clipboardPicker, C::cleanClipboard}},
        {QStringLiteral("desktopcomputer"), QStringLiteral("Desktop"),
         QStringLiteral("Lock, displays off, launcher, keep awake, wallpaper."),
         {C::lockScreen, C::sleepDisplays, C::launcher, C::keepAwake, C::nextWallpaper}},
    };
    return sets;
}

std::vector<RadialItem> slicesOf(const QList<RadialCommand>& commands) {
    std::vector<RadialItem> items;
    for (RadialCommand command : commands)
        items.push_back(RadialItem::fromCommand(command));
    return items;
}

} // namespace RadialRings

namespace {

constexpr int chipHeight = 28;

// A ring's chip: its icon and name on a capsule, filled while it is the ring being edited. An
// application's ring offers its removal from the context menu.
class RingChip final : public QAbstractButton {
public:
    // `current` is fixed for the chip's lifetime; a change of ring makes new chips in rebuildChips
    // instead of updating this one.
    RingChip(const QString& name, QIcon icon, bool current, QWidget* parent)
        : QAbstractButton(parent)
        , m_icon(std::move(icon))
        , m_current(current) {
        setText(name);
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        QFont font = V3Palette::emphasis();
        font.setPointSizeF(12.5);
        setFont(font);
        setFixedHeight(chipHeight);
    }

    std::function<void()> removeRing;

    QSize sizeHint() const override {
        // Left margin, icon, gap, text, right margin: a name 60 pixels wide gives 11 + 16 + 5 + 60
        // + 11 = 103. paintEvent repeats these offsets, so both must change together.
        return {11 + 16 + 5 + fontMetrics().horizontalAdvance(text()) + 11, chipHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, m_current ? radialChipFill().resolve(appearance) : V3Palette::track().resolve(appearance));
        const QColor content = m_current ? QColor(Qt::white) : KitSystemColors::label().resolve(appearance);
        const QRectF iconRect(11, (height() - 16) / 2.0, 16, 16);
        // A null icon, as the Everywhere chip is given, is replaced by a drawn globe.
        if (!m_icon.isNull())
            m_icon.paint(&painter, iconRect.toRect());
        else
            KitSymbols::paint(painter, iconRect, u"globe", 14, content);
        painter.setPen(content);
        painter.setFont(font());
        painter.drawText(QRectF(11 + 16 + 5, 0, width() - 11 - 16 - 5, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (!removeRing)
            return;
        QMenu menu(this);
        QAction* remove = menu.addAction(QStringLiteral("Remove This App's Ring"));
        connect(remove, &QAction::triggered, this, [this] { removeRing(); });
        menu.exec(event->globalPos());
    }

private:
    QIcon m_icon;
    bool m_current;
};

// The dashed "Ring for an App…" capsule.
class DashedCapsule final : public QAbstractButton {
public:
    explicit DashedCapsule(QWidget* parent)
        : QAbstractButton(parent) {
        setText(QStringLiteral("Ring for an App…"));
        setToolTip(QStringLiteral("Pick an app; its ring shows while that app is in front"));
        setCursor(Qt::PointingHandCursor);
        QFont font = V3Palette::emphasis();
        font.setPointSizeF(12.5);
        setFont(font);
        setFixedHeight(chipHeight);
    }
    QSize sizeHint() const override { return {11 + 12 + 5 + fontMetrics().horizontalAdvance(text()) + 11, chipHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = KitSystemColors::label().resolve(appearance);
        QColor border = primary;
        border.setAlphaF(0.18);
        QPen pen(border, 1);
        // Dash lengths count in pen widths, so at width 1 this draws 4 pixels and skips 3.
        pen.setDashPattern({4, 3});
        painter.setPen(pen);
        // Inset by half the pen's width, so that the 1 pixel outline lies wholly inside the widget
        // and is not cut off at its edges.
        const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(body, body.height() / 2, body.height() / 2);
        KitSymbols::paint(painter, QRectF(11, (height() - 12) / 2.0, 12, 12), u"plus", 12, primary);
        painter.setPen(primary);
        painter.setFont(font());
        painter.drawText(QRectF(11 + 12 + 5, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

QToolButton* menuButton(const QString& title, const QString& symbol, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setIcon(QIcon(KitSymbols::pixmap(symbol, 12, KitSystemColors::label().resolve(KitEnvironment::appearance(parent)),
                                             parent->devicePixelRatioF())));
    // setMenu does not take ownership, so the button is made the menu's parent. The constructor
    // fetches this menu again through menu().
    button->setMenu(new QMenu(button));
    return button;
}

// `children` separates two cases: nullopt makes a plain slice, while an empty vector makes a
// submenu with nothing in it yet.
RadialItem slice(const QString& title, const QString& symbol, QList<RadialAction> actions = {},
                 std::optional<std::vector<RadialItem>> children = std::nullopt) {
    RadialItem item;
    item.title = title;
    item.symbol = symbol;
    item.actions = std::move(actions);
    item.children = std::move(children);
    return item;
}

} // namespace

// Builds the fixed widgets once; what depends on the preferences is filled in by the refresh at
// the end. Members are initialised in the order the class declares them, so a widget used by a
// later initialiser, such as m_chipsRow by m_chipsLayout or m_ringMenuButton by m_ringMenu, must
// be declared before it.
RadialRingEditor::RadialRingEditor(RadialController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_chipsRow(new QWidget)
    , m_chipsLayout(new QHBoxLayout(m_chipsRow))
    , m_forApp(new DashedCapsule(m_chipsRow))
    , m_ringMenuButton(menuButton(QStringLiteral("Ring"), QStringLiteral("ellipsis.circle"), this))
    , m_ringMenu(m_ringMenuButton->menu())
    , m_ring(new RadialRing(this))
    , m_caption(new KitText(QString(), V3Palette::caption(), KitSystemColors::secondaryLabel(), this))
    , m_addSlice(menuButton(QStringLiteral("Add Slice"), QStringLiteral("plus"), this))
    , m_addSliceMenu(m_addSlice->menu())
    , m_pane(new QWidget(this))
    , m_paneLayout(new QVBoxLayout(m_pane)) {
    setObjectName(QStringLiteral("RadialRingEditor"));
    m_ringMenuButton->setToolTip(QStringLiteral("Clear this ring, start over, or remove an app's ring"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* intro = new KitText(QStringLiteral("Everywhere is the ring you get in every app. Add a ring for one app and "
                                             "TALVORN shows that one instead while the app is in front: a browser with "
                                             "its tabs, an editor with its tools."),
                              V3Palette::detail(), KitSystemColors::secondaryLabel(), this);
    intro->setMaxLines(0);
    layout->addWidget(intro);

    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setFixedHeight(chipHeight + 16);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    m_chipsLayout->setSpacing(6);
    m_chipsRow->setAutoFillBackground(false);
    // setWidget takes ownership of m_chipsRow, which was created without a parent, and expects its
    // layout to be in place already.
    scroller->setWidget(m_chipsRow);
    scroller->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroller);

    auto* card = new V3Card(16, this);
    auto* canvas = new QHBoxLayout;
    canvas->setSpacing(24);
    auto* ringColumn = new QVBoxLayout;
    ringColumn->setSpacing(8);
    m_ring->setFixedSize(272, 272);
    m_ring->applicationIcon = [this](const QString& entry) { return m_controller.applicationIcon(entry); };
    m_ring->choose = [this](int index) { selectSlice(index); };
    m_ring->middle = [this] { goBack(); };
    ringColumn->addWidget(m_ring, 0, Qt::AlignHCenter);
    m_caption->setAlignment(Qt::AlignHCenter);
    m_caption->setMaxLines(0);
    ringColumn->addWidget(m_caption);
    ringColumn->addWidget(m_addSlice, 0, Qt::AlignHCenter);
    canvas->addLayout(ringColumn);
    m_paneLayout->setContentsMargins(0, 0, 0, 0);
    m_paneLayout->setSpacing(6);
    m_pane->setMinimumWidth(260);
    canvas->addWidget(m_pane, 1, Qt::AlignTop);
    card->contentLayout()->addLayout(canvas);
    layout->addWidget(card);

    // The Add Slice menu's entries; each new slice is selected.
    connect(m_addSliceMenu->addAction(QStringLiteral("App…")), &QAction::triggered, this,
            [this] { startImport(ImportKind::app); });
    connect(m_addSliceMenu->addAction(QStringLiteral("File or Folder…")), &QAction::triggered, this,
            [this] { startImport(ImportKind::file); });
    connect(m_addSliceMenu->addAction(QStringLiteral("Website")), &QAction::triggered, this, [this] {
        addSlice(slice(QStringLiteral("Website"), QStringLiteral("globe"),
                       {RadialAction{RadialAction::OpenURL{QStringLiteral("https://")}}}));
    });
    QMenu* commands = m_addSliceMenu->addMenu(QStringLiteral("TALVORN Action"));
    // Each name is both the section heading and the key for radialCommands, so changing one here
    // also changes which commands are asked for.
    for (const char* group : {"Capture", "Clipboard", "Windows", "Media", "TALVORN", "System"}) {
        commands->addSection(QString::fromUtf8(group));
        for (RadialCommand command : radialCommands(QString::fromUtf8(group)))
            connect(commands->addAction(radialCommandTitle(command)), &QAction::triggered, this,
                    [this, command] { addSlice(RadialItem::fromCommand(command)); });
    }
    connect(m_addSliceMenu->addAction(QStringLiteral("Keyboard Shortcut")), &QAction::triggered, this,
            [this] { addSlice(slice(QStringLiteral("Shortcut"), QStringLiteral("keyboard"))); });
    connect(m_addSliceMenu->addAction(QStringLiteral("Text")), &QAction::triggered, this, [this] {
        addSlice(slice(QStringLiteral("Text"), QStringLiteral("text.cursor"), {RadialAction{RadialAction::TypeText{}}}));
    });
    connect(m_addSliceMenu->addAction(QStringLiteral("Script")), &QAction::triggered, this, [this] {
        addSlice(slice(QStringLiteral("Script"), QStringLiteral("terminal"), {RadialAction{RadialAction::Shell{}}}));
    });
    m_addSliceMenu->addSeparator();
    connect(m_addSliceMenu->addAction(QStringLiteral("Submenu")), &QAction::triggered, this, [this] {
        // The empty vector, in place of the default nullopt, is what marks the slice as one
        // holding a smaller ring.
        addSlice(slice(QStringLiteral("More"), QStringLiteral("circle.grid.2x2"), {}, std::vector<RadialItem>{}));
    });

    connect(m_forApp, &QAbstractButton::clicked, this, [this] { startImport(ImportKind::appMenu); });
    // replaceSlice and moveSlice do not call refresh themselves and count on this signal to bring
    // their result to the screen.
    connect(&m_controller, &RadialController::preferencesChanged, this, &RadialRingEditor::refresh);

    // The prompt is held in a std::function, so startImport works with whatever is assigned.
    // `done` takes the picked path, or nullopt on cancelling, and may run after this function has
    // returned, as it does here, where the dialog opens without blocking.
    choosePath = [this](ImportKind kind, std::function<void(std::optional<QString>)> done) {
        auto* dialog = new QFileDialog(window(), kind == ImportKind::file ? QStringLiteral("Choose a File or Folder")
                                                                          : QStringLiteral("Choose an Application"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        if (kind == ImportKind::file) {
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setOption(QFileDialog::DontResolveSymlinks);
            dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
        } else {
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilter(QStringLiteral("Applications (*.desktop)"));
            dialog->setDirectory(QStringLiteral("/usr/share/applications"));
        }
        // Both handlers share this flag because they outlive the enclosing call. A pick calls
        // `done` from fileSelected, and the flag then keeps finished from calling it a second time
        // with nullopt; a cancelled dialog raises finished alone.
        auto answered = std::make_shared<bool>(false);
        connect(dialog, &QFileDialog::fileSelected, this, [done, answered](const QString& path) {
            *answered = true;
            done(path);
        });
        connect(dialog, &QDialog::finished, this, [done, answered] {
            if (!*answered)
                done(std::nullopt);
        });
        dialog->open();
    };
    refresh();
}

RadialRingEditor::~RadialRingEditor() = default;

RadialMenu RadialRingEditor::currentMenu() const {
    return RadialRings::currentMenu(m_controller.preferences(), m_menuID);
}

std::vector<RadialItem> RadialRingEditor::currentItems() const {
    return RadialRings::levelItems(currentMenu(), m_path);
}

// The path and the selection hold ids of slices in the previous ring, so both are dropped with it.
// The signal goes out after refresh, when the editor already shows the new ring.
void RadialRingEditor::selectRing(const QUuid& id) {
    m_menuID = id;
    m_path.clear();
    m_selected.reset();
    refresh();
    emit currentMenuChanged();
}

void RadialRingEditor::removeRing(const QUuid& id) {
    m_controller.update([id](RadialPreferences& preferences) {
        // Asking for an application id as well keeps the Everywhere ring from being removed, even
        // if its id is passed.
        preferences.menus.removeIf([&](const RadialMenu& menu) { return menu.id == id && menu.appBundleID; });
    });
    // Removing a ring returns the editor to Everywhere, also when the ring removed through a
    // chip's context menu was not the current one.
    m_menuID.reset();
    m_path.clear();
    m_selected.reset();
    refresh();
    emit currentMenuChanged();
}

// The ring and level are worked out before the update begins, so the edit is aimed at what was
// current when it was called. The lambda holds references to these locals, so update has to run it
// before returning. A path that no longer exists leaves the preferences unchanged, without any
// report to the caller.
void RadialRingEditor::change(const std::function<void(std::vector<RadialItem>&)>& edit, bool topLevel) {
    const QUuid menuID = currentMenu().id;
    const QList<QUuid> path = topLevel ? QList<QUuid>{} : m_path;
    m_controller.update(
        [&](RadialPreferences& preferences) { RadialRings::editLevel(preferences, menuID, path, edit); });
}

// The location is reset first, since the ids in m_path belong to slices that are about to be
// replaced. An empty list is valid and clears the ring.
void RadialRingEditor::replaceTopLevel(std::vector<RadialItem> items) {
    m_path.clear();
    m_selected.reset();
    if (items.size() > size_t(RadialMenu::maximumItems))
        items.resize(size_t(RadialMenu::maximumItems));
    change([&](std::vector<RadialItem>& level) { level = items; }, true);
    refresh();
}

// A full level ignores the new slice. The selection is set only after change has stored the slice,
// because refresh drops a selected id it cannot find on the level.
void RadialRingEditor::addSlice(RadialItem item) {
    if (currentItems().size() >= size_t(RadialMenu::maximumItems))
        return;
    const QUuid id = item.id;
    change([&](std::vector<RadialItem>& level) { level.push_back(item); });
    m_selected = id;
    refresh();
}

void RadialRingEditor::selectSlice(int index) {
    const std::vector<RadialItem> items = currentItems();
    if (index < 0 || size_t(index) >= items.size())
        return;
    m_selected = items[size_t(index)].id;
    refresh();
}

void RadialRingEditor::goBack() {
    if (m_path.isEmpty())
        return;
    // Going up drops the selection, whose id belongs to the level just left.
    m_path.removeLast();
    m_selected.reset();
    refresh();
}

// Finds the slice by id, so an edit still lands on it after a move; if it has been removed
// meanwhile, nothing changes.
void RadialRingEditor::replaceSlice(const RadialItem& item) {
    change([&](std::vector<RadialItem>& level) {
        const auto found = std::ranges::find(level, item.id, &RadialItem::id);
        if (found != level.end())
            *found = item;
    });
}

void RadialRingEditor::removeSlice(const QUuid& id) {
    change([&](std::vector<RadialItem>& level) { std::erase_if(level, [&](const RadialItem& s) { return s.id == id; }); });
    m_selected.reset();
    refresh();
}

// The selection is an id, so it follows the slice: refresh works out its new index for the ring.
void RadialRingEditor::moveSlice(const QUuid& id, int offset) {
    change([&](std::vector<RadialItem>& level) { RadialRings::moveSlice(level, id, offset); });
}

// `id` must belong to the level now shown, as levelItems looks for each step among the children of
// the one before; otherwise the new level appears empty.
void RadialRingEditor::openSlice(const QUuid& id) {
    m_path.append(id);
    m_selected.reset();
    refresh();
}

void RadialRingEditor::startImport(ImportKind kind) {
    m_importKind = kind;
    if (!choosePath)
        return;
    // The answer may come long after this call, so the editor is held through a QPointer, which
    // turns null when the editor is destroyed; a late answer is then dropped.
    QPointer<RadialRingEditor> self(this);
    choosePath(kind, [self, kind](std::optional<QString> path) {
        if (self)
            self->finishImport(kind, path);
    });
}

void RadialRingEditor::finishImport(ImportKind kind, const std::optional<QString>& path) {
    if (!path || path->isEmpty())
        return;
    const QFileInfo info(*path);
    switch (kind) {
    case ImportKind::app: {
        // The controller's name for the application is preferred; without one, the file name up to
        // its last dot is used, so "my.tool.desktop" gives "my.tool".
        const QString name = m_controller.applicationName(*path).value_or(info.completeBaseName());
        addSlice(slice(name, QStringLiteral("app"), {RadialAction{RadialAction::OpenApp{*path}}}));
        return;
    }
    case ImportKind::file:
        addSlice(slice(info.fileName(), info.isDir() ? QStringLiteral("folder") : QStringLiteral("doc"),
                       {RadialAction{RadialAction::OpenFile{*path}}}));
        return;
    case ImportKind::appMenu: {
        // Only an installed application's entry names the application that comes to the front.
        const QString id = RadialAction::desktopIdOf(*path);
        const std::optional<QString> name = m_controller.applicationName(*path);
        if (id.isEmpty() || !info.fileName().endsWith(QLatin1String(".desktop")) || !name)
            return;
        const QList<RadialMenu>& menus = m_controller.preferences().menus;
        // Picking an application that already has a ring opens that ring. A second one would be
        // out of reach, since menuForApp looks no further than the first match.
        if (const auto found = std::ranges::find(menus, std::optional<QString>(id), &RadialMenu::appBundleID);
            found != menus.end()) {
            selectRing(found->id);
            return;
        }
        // The new ring starts empty, so menuForApp keeps giving the Everywhere ring for this
        // application until a slice is added. Its id is noted before the update so that selectRing
        // can open the stored copy.
        RadialMenu ring;
        ring.appBundleID = id;
        ring.appName = *name;
        ring.items.clear();
        const QUuid ringID = ring.id;
        m_controller.update([&](RadialPreferences& preferences) { preferences.menus.append(ring); });
        selectRing(ringID);
        return;
    }
    }
}

// Empty while a slice editor fills the pane, since refreshPane clears m_paneTexts then.
QStringList RadialRingEditor::paneTexts() const {
    QStringList texts;
    for (const KitText* text : m_paneTexts)
        texts << text->text();
    return texts;
}

QMessageBox* RadialRingEditor::clearConfirmation() const {
    return m_confirm;
}

QWidget* RadialRingEditor::trailing() const {
    return m_ringMenuButton;
}

// The dialog names the ring current at this moment, while replaceTopLevel acts on the one current
// when the button is pressed. Opening the box window modal keeps the user from clicking another
// chip in between.
void RadialRingEditor::askToClear() {
    const RadialMenu menu = currentMenu();
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Clear All Slices"),
                                QStringLiteral("Clear all slices of %1?")
                                    .arg(menu.appName ? *menu.appName : QStringLiteral("the Everywhere ring")),
                                QMessageBox::NoButton, window());
    box->setInformativeText(QStringLiteral("The ring becomes empty, ready for your own slices. You can pick a "
                                           "ready-made set again any time."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* clear = box->addButton(QStringLiteral("Clear All Slices"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    QPointer<RadialRingEditor> self(this);
    connect(clear, &QPushButton::clicked, this, [self] {
        if (self)
            self->replaceTopLevel({});
    });
    m_confirm = box;
    box->open();
}

// Reads the ring and level anew on each call before updating the widgets. rebuildChips and
// refreshPane skip their work when nothing they show has changed, so frequent calls do not tear
// down widgets in use.
void RadialRingEditor::refresh() {
    const RadialPreferences& preferences = m_controller.preferences();
    const RadialMenu menu = currentMenu();
    const std::vector<RadialItem> items = currentItems();
    // Must precede the index lookup below: a vanished id would otherwise give an index one past
    // the last slice.
    if (m_selected && std::ranges::find(items, *m_selected, &RadialItem::id) == items.end())
        m_selected.reset();

    rebuildChips();
    rebuildRingMenu();

    std::optional<int> selectedIndex;
    if (m_selected)
        selectedIndex = int(std::ranges::find(items, *m_selected, &RadialItem::id) - items.begin());
    std::vector<RadialItem> shown = items;
    m_ring->setValues({std::move(shown), std::nullopt, 130, preferences.showsLabels, true, int(m_path.size()),
                       selectedIndex});
    m_caption->setText(m_path.isEmpty()
                           ? QStringLiteral("Click a slice to change it.")
                           : QStringLiteral("Inside “%1”. The middle goes back.").arg(RadialRings::levelTitle(menu, m_path)));
    // addSlice checks the same limit again, since an import can finish after the level has filled
    // up.
    m_addSlice->setEnabled(items.size() < size_t(RadialMenu::maximumItems));
    refreshPane();
}

void RadialRingEditor::rebuildChips() {
    const RadialPreferences& preferences = m_controller.preferences();
    const QUuid current = currentMenu().id;
    // Made afresh only when the rings or the current one change, so a click is never lost to a rebuild.
    QString shape = current.toString();
    for (const RadialMenu& menu : preferences.menus)
        shape += u'|' + menu.id.toString() + menu.appName.value_or(QString());
    if (shape == m_chipsShape)
        return;
    m_chipsShape = shape;
    // m_forApp is kept across rebuilds, so it is taken out of the layout before the rest is
    // cleared, and added again behind the new chips.
    m_chipsLayout->removeWidget(m_forApp);
    DevicePageLayout::clearLater(m_chipsLayout);
    m_chips.clear();
    for (const RadialMenu& menu : preferences.menus) {
        const bool isCurrent = menu.id == current;
        const QIcon icon = menu.appBundleID ? m_controller.applicationIcon(*menu.appBundleID) : QIcon();
        auto* chip = new RingChip(menu.appName.value_or(QStringLiteral("Everywhere")), icon, isCurrent, m_chipsRow);
        const QUuid id = menu.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] { selectRing(id); });
        if (menu.appBundleID)
            chip->removeRing = [this, id] { removeRing(id); };
        m_chips.append(chip);
        m_chipsLayout->addWidget(chip);
        // The extra button follows the current chip alone, and the Everywhere ring gets neither it
        // nor the context menu.
        if (isCurrent && menu.appBundleID) {
            auto* remove = new QToolButton(m_chipsRow);
            remove->setAutoRaise(true);
            remove->setIcon(QIcon(KitSymbols::pixmap(u"xmark.circle.fill", 15,
                                                     KitSystemColors::secondaryLabel().resolve(KitEnvironment::appearance(this)),
                                                     devicePixelRatioF())));
            const QString help = QStringLiteral("Remove the ring for %1").arg(menu.appName.value_or(QStringLiteral("this app")));
            remove->setToolTip(help);
            remove->setAccessibleName(help);
            connect(remove, &QToolButton::clicked, this, [this, id] { removeRing(id); });
            m_chipsLayout->addWidget(remove);
        }
    }
    m_chipsLayout->addWidget(m_forApp);
    m_forApp->show();
    // The stretch takes up spare width, keeping the chips at the left.
    m_chipsLayout->addStretch(1);
}

// Refilled on each refresh because its entries depend on the current ring: an application's ring
// can be removed, while the Everywhere ring, which removeRing would refuse, can be reset to the
// standard slices instead.
void RadialRingEditor::rebuildRingMenu() {
    m_ringMenu->clear();
    const RadialMenu menu = currentMenu();
    QAction* clear = m_ringMenu->addAction(QStringLiteral("Clear All Slices…"));
    clear->setEnabled(!menu.items.empty());
    connect(clear, &QAction::triggered, this, &RadialRingEditor::askToClear);
    if (menu.appBundleID) {
        const QUuid id = menu.id;
        connect(m_ringMenu->addAction(QStringLiteral("Remove the Ring for %1").arg(menu.appName.value_or(QStringLiteral("This App")))),
                &QAction::triggered, this, [this, id] { removeRing(id); });
    } else {
        connect(m_ringMenu->addAction(QStringLiteral("Start Over with the Standard Ring")), &QAction::triggered, this,
                [this] { replaceTopLevel(RadialMenu::standardItems()); });
    }
}

void RadialRingEditor::refreshPane() {
    const std::vector<RadialItem> items = currentItems();
    const auto selected = m_selected ? std::ranges::find(items, *m_selected, &RadialItem::id) : items.end();
    if (selected != items.end()) {
        // The same slice keeps its editor and only receives the new values. An edit made in that
        // editor can come back here through the preferences, and building a new editor each time
        // would take the keyboard focus away from the user.
        if (m_editor && m_editor->item().id == selected->id) {
            m_editor->setItem(*selected);
            return;
        }
        DevicePageLayout::clearLater(m_paneLayout);
        m_paneTexts.clear();
        m_editor = new RadialItemEditor(*selected, m_pane);
        connect(m_editor, &RadialItemEditor::changed, this, &RadialRingEditor::replaceSlice);
        // The slice's id is copied into the handlers because `selected` points into the local
        // `items`, gone when this method returns.
        connect(m_editor, &RadialItemEditor::removeRequested, this, [this, id = selected->id] { removeSlice(id); });
        connect(m_editor, &RadialItemEditor::moveRequested, this,
                [this, id = selected->id](int offset) { moveSlice(id, offset); });
        connect(m_editor, &RadialItemEditor::openRequested, this, [this, id = selected->id] { openSlice(id); });
        connect(m_editor, &RadialItemEditor::recording, this, [this](bool recording) {
            if (setShortcutRecording)
                setShortcutRecording(recording);
        });
        m_paneLayout->addWidget(m_editor);
        return;
    }
    QStringList texts;
    const RadialMenu menu = currentMenu();
    if (!items.empty()) {
        texts << QStringLiteral("%1 of 8 slices").arg(items.size())
              << QStringLiteral("Click a slice on the ring to rename it, change its icon or what it does. A slice can "
                                "run several actions in a row, or open a smaller ring of its own.")
              << QStringLiteral("Remove a slice with its trash button; clear the whole ring from the Ring menu above.");
    } else {
        texts << (m_path.isEmpty() ? QStringLiteral("This ring is empty") : QStringLiteral("This smaller ring is empty"));
        texts << (m_path.isEmpty() ? QStringLiteral("Build your own: + Add Slice puts in an app, a file, a website or a "
                                                    "TALVORN action, up to 8. Or pick a ready-made set below.")
                                   : QStringLiteral("Add the slices it should hold with + Add Slice. The middle of the "
                                                    "ring goes back."));
        // Matches menuForApp, which passes over an application's ring without slices. An empty
        // submenu gets no such hint, as the ring itself still has slices.
        if (m_path.isEmpty() && menu.appBundleID)
            texts << QStringLiteral("While it's empty, %1 shows the Everywhere ring.")
                         .arg(menu.appName.value_or(QStringLiteral("this app")));
    }
    // Unchanged labels are kept. The check on m_editor ensures that an editor left from a dropped
    // selection is still cleared away.
    if (!m_editor && paneTexts() == texts)
        return;
    DevicePageLayout::clearLater(m_paneLayout);
    // Without this reset, selecting the same slice again would match the old editor above and call
    // a widget already handed to clearLater.
    m_editor = nullptr;
    m_paneTexts.clear();
    QFont heading = V3Palette::emphasis();
    heading.setPointSizeF(15);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto* text = new KitText(texts[i], i == 0 ? heading : (i == 1 ? V3Palette::detail() : V3Palette::caption()),
                                 i == 1 ? KitSystemColors::secondaryLabel()
                                        : (i == 0 ? KitSystemColors::label() : KitSystemColors::tertiaryLabel()),
                                 m_pane);
        text->setMaxLines(0);
        // Kept in the order of `texts`, which the comparison above relies on at the next call.
        m_paneTexts.append(text);
        m_paneLayout->addWidget(text);
    }
    m_paneLayout->addStretch(1);
}

} // namespace talvorn
