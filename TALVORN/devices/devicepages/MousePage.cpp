/*
 * Builds a settings page of scrolling sections and three sheets that edit the preferences of two
 * controllers. The constructor makes the sections; a sheet's widgets are made when sheetContent()
 * is called. A control copies the controller's current preferences, changes its own field and
 * hands the copy back. The controllers' signals then run refresh(), the one place that sets
 * widgets from controller state. The mouse controller may be null, and then everything about the
 * wheel is left out. Sheet widgets may not exist yet, so refresh() tests their pointers first.
 */
#include "TALVORN/devices/devicepages/MousePage.h"

#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/devices/devicepages/MouseDirectionCompare.h"
#include "TALVORN/devices/input/DockWindowsCard.h"
#include "TALVORN/devices/input/InputTweaksController.h"
#include "TALVORN/devices/input/MouseScrollController.h"
#include "TALVORN/devices/devicepages/DevicePageColors.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V2SwitchRow.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3Step.h"
#include "TALVORN/kit/V3Steps.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// The order is a contract with SidewaysKey: buildMore() casts the picker's index to that type, and
// refresh() casts the stored value back to an index. A new label also needs the clamp in
// buildMore() widened.
QStringList sidewaysLabels() {
    return {QStringLiteral("Off"), QStringLiteral("Alt"), QStringLiteral("Ctrl"), QStringLiteral("Super")};
}

// The optional carries three answers, and none has to be handled before the value is read.
QString touchpadText(std::optional<bool> natural) {
    if (!natural)
        return QStringLiteral("No touchpad is connected, or its direction can't be read.");
    return *natural ? QStringLiteral("Natural scrolling is on for the touchpad: the content follows your fingers.")
                    : QStringLiteral("Natural scrolling is off for the touchpad.");
}

// The family comes from the system's fixed-width font and the size from the kit's own 11 font, so
// the commands match the text around them.
QFont monospace() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(KitFont::make(11, QFont::Normal).pixelSize());
    return font;
}

// Forty numbered lines to scroll, every second one tinted so that the motion shows.
class TryItLines final : public QWidget {
public:
    static constexpr int rows = 40;
    static constexpr int rowHeight = 29;

    explicit TryItLines(QWidget* parent) : QWidget(parent) {
        // 40 rows of 29 make 1160 pixels. The box from makeTryItBox() is 170 high, so there are
        // 990 pixels to scroll. The minimum height is what keeps the box from squeezing the lines
        // to its own height.
        setMinimumHeight(rows * rowHeight);
        setAccessibleName(QStringLiteral("Lines to scroll"));
    }
    QSize sizeHint() const override { return {240, rows * rowHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QColor ink = KitSystemColors::label().resolve(KitEnvironment::appearance(this));
        QColor tint = ink;
        // A faint version of the text colour, so the stripes show on light and dark backgrounds
        // alike.
        tint.setAlphaF(0.035);
        QFont font = KitFont::make(13, QFont::Normal, KitFont::Design::rounded);
        font.setStyleHint(QFont::TypeWriter);
        painter.setFont(font);
        for (int i = 0; i < rows; ++i) {
            const QRect line(0, i * rowHeight, width(), rowHeight);
            if (!line.intersects(event->rect()))
                continue;
            if (i % 2 == 1)
                painter.fillRect(line, tint);
            painter.setPen(ink);
            painter.drawText(line.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("Line %1").arg(i + 1));
        }
    }
};

QScrollArea* makeTryItBox(QWidget* parent) {
    auto* box = new QScrollArea(parent);
    box->setFixedHeight(170);
    // Lets the lines follow the box's width, which is why the horizontal bar can be turned off,
    // while their minimum height still makes them scroll vertically.
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    box->setWidget(new TryItLines(box));
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return box;
}

QString hyperHint() {
    return QStringLiteral("Caps Lock acts as Ctrl, Alt, Shift and Super held together, for shortcuts no app uses.");
}

} // namespace

MousePage::MousePage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies))
    , m_addMenu(new QMenu(this)) {
    setObjectName(QStringLiteral("MousePage"));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(V3Page::columnSpacing);
    auto* intro = new KitText(QStringLiteral("Desktops usually scroll the touchpad and the mouse the same way. Here the "
                                             "mouse wheel can go the other way while the touchpad keeps its own direction."),
                              V3Palette::body(), KitSystemColors::secondaryLabel(), content);
    intro->setMaxLines(0);
    layout->addWidget(intro);
    QList<V3SectionItem> sections;
    // All wheel widgets are made in this block, under the same test that refresh() uses. That is
    // why refresh() can use m_wheel, m_offView, m_accessCard, m_wheelState and m_compareHolder
    // without testing each one. A wheel widget created elsewhere would need its own test there.
    if (MouseScrollController* mouse = m_deps.mouse) {
        auto* wheel = DevicePageLayout::column(12);
        m_wheel = new V2SwitchRow(QStringLiteral("Reverse the mouse wheel"),
                                  QStringLiteral("The wheel scrolls the other way, in every app. Touchpads keep their own direction."),
                                  QStringLiteral("computermouse"), false, wheel);
        wheel->layout()->addWidget(m_wheel);
        auto* turnOn = new V2Button(QStringLiteral("Reverse Mouse Wheel"), std::nullopt, V2Button::Role::primary,
                                    KitSystemColors::accent());
        m_offView = new V2Empty(QStringLiteral("computermouse"),
                                QStringLiteral("Off. The mouse scrolls the same way as the touchpad."), turnOn, wheel);
        wheel->layout()->addWidget(m_offView);
        m_accessCard = buildAccessCard();
        wheel->layout()->addWidget(m_accessCard);
        m_wheelState = new KitText(QString(), V3Palette::body(), KitSystemColors::secondaryLabel(), wheel);
        m_wheelState->setMaxLines(0);
        wheel->layout()->addWidget(m_wheelState);
        m_compareHolder = new QWidget(wheel);
        auto* holder = new QVBoxLayout(m_compareHolder);
        holder->setContentsMargins(0, 0, 0, 0);
        wheel->layout()->addWidget(m_compareHolder);
        layout->addWidget(new V3Section(QStringLiteral("wheel"), QStringLiteral("Mouse wheel"), wheel));
        sections.append({QStringLiteral("wheel"), QStringLiteral("Mouse wheel"), QStringLiteral("computermouse"), true});
        // The switch and the button in the off view both end in setEnabled(). The handlers hold
        // the plain pointer, so the controller has to outlive this page. Neither handler touches a
        // widget: the page changes when the controller signals.
        connect(m_wheel, &V2SwitchRow::toggled, this, [mouse](bool on) { mouse->setEnabled(on); });
        connect(turnOn, &V2Button::clicked, this, [mouse] { mouse->setEnabled(true); });
        connect(mouse, &MouseScrollController::preferencesChanged, this, &MousePage::refresh);
        connect(mouse, &MouseScrollController::stateChanged, this, &MousePage::refresh);
    }
    layout->addWidget(new V3Section(
        QStringLiteral("how"), QStringLiteral("How it works"),
        V3Steps::make({{QStringLiteral("switch.2"), QStringLiteral("One direction for both"),
                        QStringLiteral("The desktop's natural scrolling usually turns the touchpad and the mouse together.")},
                       {QStringLiteral("computermouse"), QStringLiteral("TALVORN turns the wheel"),
                        QStringLiteral("Only a mouse wheel's steps are turned around, in every app.")},
                       {QStringLiteral("hand.tap"), QStringLiteral("Touchpad stays"),
                        QStringLiteral("Touchpads keep the direction the desktop gives them.")}},
                      DevicePageColors::accentMark)));
    sections.append({QStringLiteral("how"), QStringLiteral("How it works"), QStringLiteral("questionmark.circle"), true});
    if (m_deps.mouse) {
        layout->addWidget(new V3Section(QStringLiteral("directions"), QStringLiteral("Directions"), buildDirections()));
        sections.append({QStringLiteral("directions"), QStringLiteral("Directions"), QStringLiteral("arrow.up.and.down"), true});
        layout->addWidget(new V3Section(QStringLiteral("try"), QStringLiteral("Try it"), buildTryIt()));
        sections.append({QStringLiteral("try"), QStringLiteral("Try it"), QStringLiteral("scroll"), true});
    }
    // The items added with true have a V3Section of the same id in the content. These three have
    // none; their ids are the ones showSheet() knows, so an id changed here has to change there
    // too.
    sections.append({QStringLiteral("keys"), QStringLiteral("Keyboard & mouse"), QStringLiteral("keyboard"), false});
    sections.append({QStringLiteral("more"), QStringLiteral("Pointer and touchpad"), QStringLiteral("cursorarrow"), false});
    sections.append({QStringLiteral("dock"), QStringLiteral("Taskbar and windows"), QStringLiteral("dock.rectangle"), false});
    layout->addStretch(1);

    V3Page::Inputs inputs;
    inputs.destination = m_deps.destination;
    inputs.sections = sections;
    // The two callbacks split the work by id: showSheet() turns an item's id into a PageSheet with
    // its title, and sheetContent() turns a PageSheet into widgets. Both capture this page, which
    // is the parent of the V3Page that holds them.
    inputs.openSheet = [this](const V3SectionItem& item) { showSheet(item.id); };
    inputs.content = content;
    inputs.sheetContent = [this](const PageSheet& sheet) { return sheetContent(sheet); };
    m_page = new V3Page(std::move(inputs), m_deps.defaults);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    connect(&m_deps.input, &InputTweaksController::preferencesChanged, this, &MousePage::refresh);
    connect(&m_deps.input, &InputTweaksController::stateChanged, this, &MousePage::refresh);
    // The widgets were made with switches off and empty texts, so the controllers' present state
    // has to be drawn once without waiting for a signal.
    refresh();
}

void MousePage::showSheet(const QString& id) {
    // The open sheet already shows the settings as they are.
    if (m_page->sheet() && m_page->sheet()->id == id)
        return;
    // An id other than these three closes whatever sheet is open.
    if (id == QLatin1String("keys"))
        m_page->setSheet(PageSheet{QStringLiteral("keys"), QStringLiteral("Keyboard & Mouse"), false});
    else if (id == QLatin1String("more"))
        m_page->setSheet(PageSheet{QStringLiteral("more"), QStringLiteral("Pointer & Touchpad"), false});
    else if (id == QLatin1String("dock"))
        m_page->setSheet(PageSheet{QStringLiteral("dock"), QStringLiteral("Taskbar & Windows"), false});
    else
        m_page->setSheet(std::nullopt);
}

// Makes a new set of widgets on each call and, for "keys" and "more", points the members at them.
// The last branch takes every id that isn't "keys" or "more"; showSheet() sets only "dock" besides
// those. A fourth sheet needs a branch here, or it would show the dock card.
QWidget* MousePage::sheetContent(const PageSheet& sheet) {
    QWidget* content = sheet.id == QLatin1String("keys")   ? buildKeys()
                       : sheet.id == QLatin1String("more") ? buildMore()
                                                           : static_cast<QWidget*>(new DockWindowsCard(
                                                                 {m_deps.input, m_deps.runningApplications,
                                                                  m_deps.applicationName,
                                                                  [&input = m_deps.input] { return input.dockProblem(); }}));
    // The new rows start unchecked and with empty texts, so they are filled from the controllers
    // before the sheet gets them.
    refresh();
    return content;
}

// Ties a switch to one bool of the input preferences; the pointer to member lets one handler serve
// all the plain switches of both sheets. The preferences are read again at each toggle, not when
// the switch is bound, so a change made in the meantime, such as a new guard exception, isn't
// written over with an old copy.
void MousePage::bindSwitch(V2SwitchRow* row, bool InputTweaksPreferences::*field) {
    connect(row, &V2SwitchRow::toggled, this, [this, field](bool on) {
        InputTweaksPreferences preferences = m_deps.input.preferences();
        preferences.*field = on;
        m_deps.input.update(preferences);
    });
}

// Sets the members that the last part of refresh() fills. That part runs only when all the
// pointers it tests are set, so a row dropped from this card has to leave that test as well, or
// the whole sheet stays blank.
QWidget* MousePage::buildKeys() {
    auto* card = new V3Card(16);
    QVBoxLayout* layout = card->contentLayout();
    layout->setSpacing(12);
    m_quitGuard = new V2SwitchRow(QStringLiteral("Quit Guard"), QStringLiteral("Ctrl+Q quits only when pressed twice or held down."),
                                  QStringLiteral("power"), false, card);
    m_closeGuard = new V2SwitchRow(QStringLiteral("Close Guard"),
                                   QStringLiteral("Ctrl+W closes only when pressed twice or held down."),
                                   QStringLiteral("xmark.circle"), false, card);
    m_sideButtons = new V2SwitchRow(QStringLiteral("Mouse side buttons go back and forward"),
                                    QStringLiteral("The two thumb buttons press Alt+Left and Alt+Right in browsers, file "
                                                   "managers and most apps."),
                                    QStringLiteral("computermouse"), false, card);
    m_hyperKey = new V2SwitchRow(QStringLiteral("Caps Lock as Hyper"), hyperHint(), QStringLiteral("capslock"), false, card);
    m_exceptions = new KitText(QString(), V3Palette::body(), KitSystemColors::secondaryLabel(), card);
    m_addApp = new V2Button(QStringLiteral("Add App"), QStringLiteral("plus"), V2Button::Role::normal,
                            KitSystemColors::accent(), card);
    m_clear = new V2Button(QStringLiteral("Clear"), std::nullopt, V2Button::Role::normal, KitSystemColors::accent(), card);
    m_state = new KitText(QString(), V3Palette::body(), KitSystemColors::secondaryLabel(), card);

    layout->addWidget(m_quitGuard);
    layout->addWidget(new KitDivider(card));
    layout->addWidget(m_closeGuard);
    auto* exceptionsRow = new QHBoxLayout;
    m_exceptions->setMaxLines(0);
    exceptionsRow->addWidget(m_exceptions, 1);
    exceptionsRow->addWidget(m_addApp);
    exceptionsRow->addWidget(m_clear);
    layout->addLayout(exceptionsRow);
    layout->addWidget(new KitDivider(card));
    layout->addWidget(m_sideButtons);
    layout->addWidget(new KitDivider(card));
    layout->addWidget(m_hyperKey);
    m_state->setMaxLines(0);
    layout->addWidget(m_state);

    bindSwitch(m_quitGuard, &InputTweaksPreferences::quitGuard);
    bindSwitch(m_closeGuard, &InputTweaksPreferences::closeGuard);
    bindSwitch(m_sideButtons, &InputTweaksPreferences::sideButtons);
    bindSwitch(m_hyperKey, &InputTweaksPreferences::hyperKey);
    connect(m_addApp, &V2Button::clicked, this, [this] {
        // The menu is filled at each click, so it lists the applications running now. It opens at
        // the button's lower left corner: x 0 and y equal to the button's height, turned into
        // screen coordinates.
        fillAddMenu()->popup(m_addApp->mapToGlobal(QPoint(0, m_addApp->height())));
    });
    connect(m_clear, &V2Button::clicked, this, [this] {
        InputTweaksPreferences preferences = m_deps.input.preferences();
        // Empties only the exceptions; the guards themselves stay on or off as they were.
        preferences.guardExceptions.clear();
        m_deps.input.update(preferences);
    });
    return card;
}

QWidget* MousePage::buildMore() {
    auto* card = new V3Card(16);
    QVBoxLayout* layout = card->contentLayout();
    layout->setSpacing(12);
    // The sideways key belongs to the mouse controller and goes when that is missing. The two
    // switches below belong to the input controller and are always made.
    if (MouseScrollController* mouse = m_deps.mouse) {
        auto* picker = new KitPicker(sidewaysLabels());
        picker->setAccessibleName(QStringLiteral("Scroll sideways while holding"));
        m_sideways = new V3OptionRow(QStringLiteral("Scroll sideways while holding"),
                                     QStringLiteral("The wheel scrolls left and right while this key is held. Shift "
                                                    "already does it in most apps."),
                                     picker, card);
        layout->addWidget(m_sideways);
        layout->addWidget(new KitDivider(card));
        connect(picker, &KitPicker::activated, this, [mouse](int index) {
            MouseScrollPreferences preferences = mouse->preferences();
            // The clamp keeps the cast within the four labels: an index of -1, for no selection,
            // becomes 0, which is "Off".
            preferences.sideways = SidewaysKey(std::clamp(index, 0, 3));
            mouse->update(preferences);
        });
    }
    m_linearMouse = new V2SwitchRow(QStringLiteral("Turn off mouse acceleration"),
                                    QStringLiteral("The pointer moves exactly as far as the mouse, however fast."),
                                    QStringLiteral("cursorarrow"), false, card);
    m_middleClick = new V2SwitchRow(QStringLiteral("Click with three fingers for a middle click"),
                                    QStringLiteral("Opens links in a new tab and closes tabs, like a mouse's middle button. "
                                                   "A two-finger click is then a right click."),
                                    QStringLiteral("hand.tap"), false, card);
    layout->addWidget(m_linearMouse);
    layout->addWidget(new KitDivider(card));
    layout->addWidget(m_middleClick);
    bindSwitch(m_linearMouse, &InputTweaksPreferences::linearMouse);
    bindSwitch(m_middleClick, &InputTweaksPreferences::middleClick);
    return card;
}

// Built once with the wheel section, whether or not access is missing. refresh() decides if the
// card is visible and fills in the reason, which is empty until then.
QWidget* MousePage::buildAccessCard() {
    auto* card = new V3Card(16);
    QVBoxLayout* layout = card->contentLayout();
    layout->setSpacing(10);
    auto* title = new KitText(QStringLiteral("TALVORN needs to read the mouse itself to change how the wheel scrolls."),
                              V3Palette::emphasis(), KitSystemColors::label(), card);
    title->setMaxLines(0);
    m_accessReason = new KitText(QString(), V3Palette::detail(), KitSystemColors::secondaryLabel(), card);
    m_accessReason->setMaxLines(0);
    auto* how = new KitText(
        QStringLiteral("Run these once in a terminal, then log out and back in. It starts working by itself once you "
                       "do; only mice are read, never the keyboard or the touchpad."),
        V3Palette::detail(), KitSystemColors::secondaryLabel(), card);
    how->setMaxLines(0);
    auto* commands = new KitText(accessCommands(), monospace(), KitSystemColors::label(), card);
    commands->setMaxLines(0);
    auto* copy = new V2Button(QStringLiteral("Copy Commands"), QStringLiteral("doc.on.doc"), V2Button::Role::normal,
                              KitSystemColors::accent(), card);
    auto* check = new V2Button(QStringLiteral("Check Again"), std::nullopt, V2Button::Role::primary,
                               KitSystemColors::accent(), card);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(check);
    buttons->addWidget(copy);
    buttons->addStretch(1);
    layout->addWidget(title);
    layout->addWidget(m_accessReason);
    layout->addWidget(how);
    layout->addWidget(commands);
    layout->addLayout(buttons);
    // The shown text and the copied text come from the same function, so the user pastes exactly
    // what the card displays.
    connect(copy, &V2Button::clicked, this, [] { QGuiApplication::clipboard()->setText(accessCommands()); });
    // Asks the controller to try again and reads no result here; a changed outcome reaches the
    // page through stateChanged and refresh().
    connect(check, &V2Button::clicked, this, [this] {
        if (m_deps.mouse)
            m_deps.mouse->apply();
    });
    return card;
}

// Four shell lines. The first adds the user to the `input` group, which counts only from the next
// login. The second writes a udev rule that gives this group read and write access to uinput. The
// third has the module loaded at each boot; the last loads it now and has udev apply its rules.
// `$USER` is left for the user's shell to expand. The files are written through `sudo tee` because
// a plain redirection would be opened without root rights.
QString MousePage::accessCommands() {
    return QStringLiteral("sudo usermod -aG input \"$USER\"\n"
                          "echo 'KERNEL==\"uinput\", GROUP=\"input\", MODE=\"0660\", OPTIONS+=\"static_node=uinput\"' "
                          "| sudo tee /etc/udev/rules.d/60-talvorn-uinput.rules\n"
                          "echo uinput | sudo tee /etc/modules-load.d/talvorn-uinput.conf\n"
                          "sudo modprobe uinput && sudo udevadm trigger");
}

// Called only when there is a mouse controller, which the handlers below rely on when they use
// m_deps.mouse untested. The card is kept in m_directions so that refresh() can disable all its
// rows together while the wheel isn't reversed.
QWidget* MousePage::buildDirections() {
    auto* card = new V3Card(16);
    m_directions = card;
    QVBoxLayout* layout = card->contentLayout();
    layout->setSpacing(0);
    // Each entry ties a row's texts to the preference it switches, so a further bool needs only
    // one more line here; the loop connects it and refresh() keeps it up to date.
    const struct {
        const char* title;
        const char* hint;
        bool MouseScrollPreferences::*field;
    } rows[] = {
        {"Up and down", "The wheel itself.", &MouseScrollPreferences::reverseVertical},
        {"Left and right", "A side wheel, a tilting wheel, or Shift with the wheel.", &MouseScrollPreferences::reverseHorizontal},
        {"Smooth scrolling", "The wheel glides instead of jumping line by line. Touchpads already do.",
         &MouseScrollPreferences::smooth},
    };
    for (const auto& r : rows) {
        auto* row = V3OptionRow::withSwitch(QString::fromUtf8(r.title), QString::fromUtf8(r.hint), false, card);
        layout->addWidget(row);
        layout->addWidget(new KitDivider(card));
        // refresh() walks these pairs to set each switch from its field. Entries are only ever
        // added, so a second call would keep the first card's rows in the list as well.
        m_directionRows.append({row, r.field});
        // `r` refers to an array that ends with this method, so the handler takes its own copy of
        // the field pointer.
        connect(row, &V3OptionRow::toggled, this, [this, field = r.field](bool on) {
            MouseScrollPreferences preferences = m_deps.mouse->preferences();
            preferences.*field = on;
            m_deps.mouse->update(preferences);
        });
    }
    // Only tells the touchpad's direction, so it has no control. The text for an unknown direction
    // stands in until refresh() asks the controller.
    m_touchpadRow = new V3OptionRow(QStringLiteral("Touchpad"), touchpadText(std::nullopt), nullptr, card);
    layout->addWidget(m_touchpadRow);
    return card;
}

// The box has no tie to the controller: it scrolls by whatever events reach it, so it shows the
// settings as they really act.
QWidget* MousePage::buildTryIt() {
    auto* card = new V3Card(16);
    QVBoxLayout* layout = card->contentLayout();
    layout->setSpacing(10);
    auto* text = new KitText(QStringLiteral("Scroll in the box with the mouse wheel, then with the touchpad."),
                             V3Palette::detail(), KitSystemColors::secondaryLabel(), card);
    text->setMaxLines(0);
    layout->addWidget(text);
    QScrollArea* box = makeTryItBox(card);
    box->setObjectName(QStringLiteral("MouseTryIt"));
    layout->addWidget(box);
    return card;
}

// Reuses one menu: clear() removes the actions of the last click before new ones are added.
// Without a function that lists applications the list is empty, and the menu then holds only the
// disabled line.
QMenu* MousePage::fillAddMenu() {
    m_addMenu->clear();
    QList<RunningApp> apps = m_deps.runningApplications ? m_deps.runningApplications() : QList<RunningApp>{};
    // Sorts by name, the second part of the pair, in the order of the user's language; the id
    // plays no part.
    std::sort(apps.begin(), apps.end(), [](const RunningApp& a, const RunningApp& b) {
        return QString::localeAwareCompare(a.second, b.second) < 0;
    });
    const QSet<QString>& excepted = m_deps.input.preferences().guardExceptions;
    for (const auto& [id, name] : std::as_const(apps)) {
        // Applications that are already excepted are left out, so an entry in the menu always adds
        // something new.
        if (excepted.contains(id))
            continue;
        // The id is copied because the list ends with this method while the action waits for a
        // click. The preferences are read again at that moment for the same reason as in
        // bindSwitch().
        m_addMenu->addAction(name, this, [this, id] {
            InputTweaksPreferences preferences = m_deps.input.preferences();
            preferences.guardExceptions.insert(id);
            m_deps.input.update(preferences);
        });
    }
    if (m_addMenu->isEmpty())
        m_addMenu->addAction(QStringLiteral("No other applications are running"))->setEnabled(false);
    return m_addMenu;
}

// Draws everything from the controllers and keeps only the comparison between calls, so it can run
// at any time and as often as signals arrive. It goes through the wheel's widgets, then the "more"
// sheet, then the "keys" sheet.
void MousePage::refresh() {
    if (MouseScrollController* mouse = m_deps.mouse) {
        const MouseScrollPreferences& scroll = mouse->preferences();
        m_wheel->setChecked(scroll.enabled);
        using State = MouseScrollController::State;
        const State state = mouse->state();
        // What the wheel does now: off, blocked (access, or the reason), or the two directions compared.
        const bool decided = scroll.enabled || state == State::needsAccess;
        // With the switch off, a working state doesn't count and the off view shows. Missing
        // access counts either way: switch off and needsAccess still gives blocked, so the user
        // sees what is in the way before trying again.
        const bool working = decided && state == State::working;
        const bool blocked = decided && state == State::needsAccess;
        m_offView->setVisible(!working && !blocked);
        // An access problem gets the card with the commands. Any other problem gets the plain text
        // below, whose condition excludes an access problem, so the two are never visible
        // together.
        m_accessCard->setVisible(blocked && mouse->accessProblem());
        if (m_accessReason)
            m_accessReason->setText(mouse->accessProblem().value_or(QString()));
        m_wheelState->setVisible(blocked && !mouse->accessProblem() && mouse->problem());
        m_wheelState->setText(mouse->problem().value_or(QString()));
        for (const auto& [row, field] : m_directionRows)
            row->setChecked(scroll.*field);
        if (m_directions)
            m_directions->setEnabled(scroll.enabled);
        if (m_touchpadRow)
            m_touchpadRow->hintText()->setText(touchpadText(mouse->touchpadNatural()));
        // The cast holds because buildMore() gives this row a KitPicker as its control; another
        // kind of control there has to change this line too.
        if (m_sideways)
            static_cast<KitPicker*>(m_sideways->control())->setCurrentIndex(int(scroll.sideways));
        // Made afresh only when what it shows changes, so the bars keep swinging meanwhile.
        std::optional<std::optional<bool>> compared;
        // Two levels of optional keep two cases apart: an empty outer one means no comparison, an
        // empty inner one means a comparison without a touchpad. emplace() fills the outer one
        // even when the direction is none, so a working wheel with no touchpad still gets its
        // card.
        if (working)
            compared.emplace(mouse->touchpadNatural());
        // Going from natural to standard, or from working to off, differs from the remembered
        // value and replaces the widget. A refresh for some other setting compares equal and
        // leaves it alone. The second test makes the widget if it is due but missing.
        if (compared != m_comparedTouchpad || (compared && !m_compare)) {
            m_comparedTouchpad = compared;
            // Deleting the widget also takes it out of the holder's layout, so the new one doesn't
            // end up below the old. Deleting null does nothing, which covers the first time.
            delete m_compare;
            m_compare = nullptr;
            if (compared) {
                m_compare = new DirectionCompare(*compared, m_compareHolder);
                m_compareHolder->layout()->addWidget(m_compare);
            }
        }
        // A hidden holder takes no room in the column, while an empty visible one would still add
        // its spacing.
        m_compareHolder->setVisible(m_compare != nullptr);
    }
    const InputTweaksPreferences& preferences = m_deps.input.preferences();
    if (m_linearMouse && m_middleClick) {
        m_linearMouse->setChecked(preferences.linearMouse);
        m_middleClick->setChecked(preferences.middleClick);
    }
    // Everything after this belongs to the "keys" sheet, which may not have been built yet.
    // Updates for other parts of the page have to stand above this return, or they would be
    // skipped until that sheet is opened.
    if (!m_quitGuard || !m_closeGuard || !m_sideButtons || !m_hyperKey || !m_exceptions || !m_clear || !m_state)
        return;
    m_quitGuard->setChecked(preferences.quitGuard);
    m_closeGuard->setChecked(preferences.closeGuard);
    m_sideButtons->setChecked(preferences.sideButtons);
    m_hyperKey->setChecked(preferences.hyperKey);
    // A problem with the key takes the place of the hint, and the hint comes back once the problem
    // is gone.
    m_hyperKey->subtitleView()->setText(m_deps.input.hyperProblem().value_or(hyperHint()));
    QStringList names;
    // Without a function that gives names the raw id is shown. The exceptions are a set with no
    // order of their own, so the names are sorted afterwards; otherwise the line could change
    // order between refreshes.
    for (const QString& id : preferences.guardExceptions)
        names.append(m_deps.applicationName ? m_deps.applicationName(id) : id);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    m_exceptions->setText(names.isEmpty() ? QStringLiteral("The guards act in every application.")
                                          : QStringLiteral("Not guarded in: ") + names.join(QStringLiteral(", ")));
    m_clear->setEnabled(!names.isEmpty());
    // The && ends in a test of the optional, so `trouble` also guards reading its value in the
    // next line. In any other state the line is emptied and hidden.
    const bool trouble = m_deps.input.state() == InputTweaksController::State::needsAccess && m_deps.input.problem();
    m_state->setText(trouble ? *m_deps.input.problem() : QString());
    m_state->setVisible(trouble);
}

} // namespace talvorn
