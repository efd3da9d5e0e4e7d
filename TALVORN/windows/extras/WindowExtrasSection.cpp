/*
 * Builds the settings for the two window extras and keeps them in step with the controller, which
 * holds the preferences, the tucked windows and the last message. The constructor creates both
 * cards, then connects the controller's signals and fills the widgets once. A user's change
 * travels from a widget through setPreference() to the controller and the stored defaults, and the
 * controller's preferencesChanged signal leads back to refresh(). The tucked rows take a separate
 * path: tuckedChanged runs rebuildTucked(), which makes them anew. Both cards must exist before
 * either function runs, since their widgets are used there without a null check.
 */
#include "TALVORN/windows/extras/WindowExtrasSection.h"

#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/windows/extras/WindowExtrasController.h"
#include "platform/appearance/Appearance.h"
#include "platform/defaults/Defaults.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

using Trigger = WindowExtrasPreferences::PaletteTrigger;
// The order here is the picker's order: makePaletteCard() adds the choices from this array, a
// picked index is turned back into a trigger through it, and refresh() searches it for the index
// to show. Index 1, for example, is the option trigger in each of the three places.
constexpr std::array triggers{Trigger::rightClick, Trigger::option, Trigger::rest};

// A symbol centred in a frame of its own width.
class SymbolView final : public QWidget {
public:
    // Without a colour the symbol takes the secondary label colour, as the arrows in the tucked
    // rows do by passing std::nullopt.
    SymbolView(QString symbol, qreal fontPixels, int frameWidth, std::optional<QColor> color)
        : m_symbol(std::move(symbol))
        , m_fontPixels(fontPixels)
        , m_color(color) {
        // The height is rounded up to a whole pixel so that a fractional symbol side still fits;
        // the width is the caller's, which lets symbols line up in a column.
        setFixedSize(frameWidth, int(std::ceil(KitSymbols::sideForFont(fontPixels))));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Resolved at each paint and not stored, so the fallback follows the appearance in force
        // at that moment; a colour given by the caller is used unchanged.
        const QColor color =
            m_color ? *m_color : KitSystemColors::secondaryLabel().resolve(KitEnvironment::appearance(this));
        KitSymbols::paint(painter, QRectF(rect()), m_symbol, KitSymbols::sideForFont(m_fontPixels), color);
    }

private:
    QString m_symbol;
    qreal m_fontPixels;
    std::optional<QColor> m_color;
};

} // namespace

// The switch has no default, so a compiler that checks enum switches can point out a trigger added
// without a text. The empty string after it covers a value outside the enumeration.
QString WindowExtrasSection::triggerText(Trigger trigger) {
    switch (trigger) {
    case Trigger::rightClick:
        return QStringLiteral("Shift+right-click the title bar");
    case Trigger::option:
        return QStringLiteral("Point at it while holding Alt");
    case Trigger::rest:
        return QStringLiteral("Rest the pointer on it");
    }
    return {};
}

// The last branch has no test of its own: it serves the option trigger and would also catch one
// added later, so a new trigger needs its own case here.
QString WindowExtrasSection::triggerHint(Trigger trigger) {
    return trigger == Trigger::rest
               ? QStringLiteral(
                     "The window manager also opens its own menu when the pointer rests there, so both "
                     "can show. Shift+right-click avoids that.")
           : trigger == Trigger::rightClick
               ? QStringLiteral("A plain right click keeps opening the window manager's own menu; with Shift held it "
                                "opens the layouts instead.")
               : QStringLiteral(
                     "The window manager keeps its own menu for when the pointer rests on the title bar.");
}

// An embedded section shows the bare cards; otherwise they are wrapped in a V3Section. The
// controller is held by reference, so it must outlive this widget's use of it.
WindowExtrasSection::WindowExtrasSection(WindowExtrasController& controller,
                                         std::optional<WindowSnapshot> target, QColor tint, bool embedded,
                                         QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_target(std::move(target)) {
    auto* cards = new QWidget;
    auto* stack = new QVBoxLayout(cards);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(V3Section::spacing);
    stack->addWidget(makePaletteCard());
    stack->addWidget(makeTuckCard(tint));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (embedded)
        layout->addWidget(cards);
    else
        layout->addWidget(new V3Section(QStringLiteral("extras"), QStringLiteral("Title bar"), cards));

    connect(&m_controller, &WindowExtrasController::preferencesChanged, this, &WindowExtrasSection::refresh);
    connect(&m_controller, &WindowExtrasController::tuckedChanged, this, &WindowExtrasSection::rebuildTucked);
    connect(&m_controller, &WindowExtrasController::messageChanged, this, &WindowExtrasSection::refresh);
    // The signals report later changes, so the controller's present state is read once here.
    rebuildTucked();
    refresh();
}

QWidget* WindowExtrasSection::makePaletteCard() {
    auto* card = new V3Card(16);
    m_paletteRow = V3OptionRow::withSwitch(
        QStringLiteral("Layouts on the title bar"),
        QStringLiteral("Shift+right-click a window's title bar and pick where the window goes."),
        m_controller.preferences().greenButtonPalette);
    connect(m_paletteRow, &V3OptionRow::toggled, this, [this](bool on) {
        // The edit starts from a copy of the controller's current record, not from the widgets, so
        // the other fields keep their values.
        WindowExtrasPreferences edited = m_controller.preferences();
        edited.greenButtonPalette = on;
        setPreference(edited);
    });
    card->addContent(m_paletteRow);

    m_triggerDivider = new KitDivider;
    card->addContent(m_triggerDivider);
    QStringList choices;
    for (Trigger trigger : triggers)
        choices << triggerText(trigger);
    m_triggerPicker = new KitPicker(choices);
    m_triggerPicker->setAccessibleName(QStringLiteral("Show the layouts"));
    connect(m_triggerPicker, &KitPicker::activated, this, [this](int index) {
        // An index outside 0 to 2 has no trigger and is dropped, since the array access below is
        // not range checked.
        if (index < 0 || index >= int(triggers.size()))
            return;
        WindowExtrasPreferences edited = m_controller.preferences();
        edited.paletteTrigger = triggers[std::size_t(index)];
        setPreference(edited);
    });
    m_triggerRow = new V3OptionRow(QStringLiteral("Show the layouts"),
                                   triggerHint(m_controller.preferences().paletteTrigger), m_triggerPicker);
    card->addContent(m_triggerRow);
    return card;
}

QWidget* WindowExtrasSection::makeTuckCard(QColor tint) {
    auto* card = new V3Card(16);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(new SymbolView(QStringLiteral("sidebar.squares.right"), 20, 30, tint), 0,
                         Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new KitText(QStringLiteral("Tuck a window away"), KitFont::make(14, QFont::DemiBold),
                                 KitSystemColors::label()));
    texts->addWidget(
        new KitText(QStringLiteral("It slides off the side of the screen, leaving a thin edge. Push the "
                                   "pointer against that side and it slides back; move away and it "
                                   "hides again."),
                    KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    // The texts take the stretch, which keeps the two buttons at the far side of the row.
    headerRow->addLayout(texts, 1);
    headerRow->addSpacing(12);
    m_tuckLeft = new KitBorderedButton(QStringLiteral("Tuck Left"));
    m_tuckRight = new KitBorderedButton(QStringLiteral("Tuck Right"));
    headerRow->addWidget(m_tuckLeft, 0, Qt::AlignTop);
    headerRow->addWidget(m_tuckRight, 0, Qt::AlignTop);
    for (auto [button, edge] :
         {std::pair{m_tuckLeft, TuckEdge::left}, std::pair{m_tuckRight, TuckEdge::right}}) {
        // The edge is captured by value, but the target is read at the time of the click, so a
        // window given later to setTarget() is the one tucked. The check also keeps an empty
        // optional from being dereferenced.
        connect(button, &QAbstractButton::clicked, this, [this, edge] {
            if (m_target)
                m_controller.tuckWindow(*m_target, edge);
        });
    }
    card->addContent(header);
    card->addContent(new KitDivider);

    m_revealRow = V3OptionRow::withSwitch(QStringLiteral("Touching the edge brings it back"),
                                          QStringLiteral("Off: only Bring Back puts it on the screen again."),
                                          m_controller.preferences().revealAtEdge);
    connect(m_revealRow, &V3OptionRow::toggled, this, [this](bool on) {
        WindowExtrasPreferences edited = m_controller.preferences();
        edited.revealAtEdge = on;
        setPreference(edited);
    });
    card->addContent(m_revealRow);

    // This container starts empty. rebuildTucked() fills its layout and reaches the container
    // itself through the layout's parentWidget(), so the layout has to stay installed on a widget
    // of its own.
    auto* tucked = new QWidget;
    m_tuckedStack = new QVBoxLayout(tucked);
    m_tuckedStack->setContentsMargins(0, 0, 0, 0);
    m_tuckedStack->setSpacing(V3Card::spacing);
    card->addContent(tucked);

    m_message = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    card->addContent(m_message);
    return card;
}

// The refresh brings the enabled state of both tuck buttons in line with the new target.
void WindowExtrasSection::setTarget(std::optional<WindowSnapshot> target) {
    m_target = std::move(target);
    refresh();
}

void WindowExtrasSection::setPreference(const WindowExtrasPreferences& edited) {
    // Besides saving a needless write, this ends the round trip from refresh(): a switch set there
    // to the controller's value yields an equal record if it reports the change, so nothing is
    // published again.
    if (edited == m_controller.preferences())
        return;
    m_controller.publishPreferences(edited);
    m_controller.defaults().setValue(QString::fromLatin1(WindowExtrasPreferences::storageKey),
                                     edited.toJsonData());
    m_controller.refreshMonitor();
}

// Copies the controller's state into the widgets and is safe to repeat, as it reads only the
// controller and the target. The divider and the trigger row are shown only while the palette is
// on.
void WindowExtrasSection::refresh() {
    const WindowExtrasPreferences& preferences = m_controller.preferences();
    m_paletteRow->setChecked(preferences.greenButtonPalette);
    m_triggerDivider->setVisible(preferences.greenButtonPalette);
    m_triggerRow->setVisible(preferences.greenButtonPalette);
    // The distance from the start of the array is the picker index: rightClick gives 0, option 1
    // and rest 2. A trigger absent from the array would give 3, one past the last choice.
    m_triggerPicker->setCurrentIndex(
        int(std::find(triggers.begin(), triggers.end(), preferences.paletteTrigger) - triggers.begin()));
    if (m_triggerRow->hintText())
        m_triggerRow->hintText()->setText(triggerHint(preferences.paletteTrigger));
    m_revealRow->setChecked(preferences.revealAtEdge);
    m_tuckLeft->setEnabled(m_target.has_value());
    m_tuckRight->setEnabled(m_target.has_value());
    KitAnnouncement::showMessage(*m_message, m_controller.message());
}

// Runs once from the constructor and again on each tuckedChanged. With no tucked window it stops
// after hiding the container, so neither the divider nor "Bring All Back" is added.
void WindowExtrasSection::rebuildTucked() {
    emptyLayout(m_tuckedStack);
    // These are plain pointers to the rows of the previous build, so the list is emptied together
    // with the layout.
    m_tuckedRows.clear();
    const auto& tucked = m_controller.tucked();
    m_tuckedStack->parentWidget()->setVisible(!tucked.isEmpty());
    if (tucked.isEmpty())
        return;
    m_tuckedStack->addWidget(new KitDivider);
    for (const WindowExtrasController::TuckedWindow& record : tucked) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new SymbolView(record.edge == TuckEdge::left ? QStringLiteral("arrow.left.to.line")
                                                                     : QStringLiteral("arrow.right.to.line"),
                                       13, 20, std::nullopt),
                        0, Qt::AlignVCenter);
        auto* app = new KitText(record.appName, KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
        app->setMaxLines(1);
        line->addWidget(app, 0, Qt::AlignVCenter);
        auto* title =
            new KitText(record.title, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
        title->setMaxLines(1);
        title->setObjectName(QStringLiteral("title"));
        // The title alone has a stretch factor, so it takes the spare width and the "Bring Back"
        // buttons line up at the end of their rows.
        line->addWidget(title, 1, Qt::AlignVCenter);
        auto* bringBack = new KitBorderedButton(QStringLiteral("Bring Back"), KitBorderedButton::Size::small);
        // The handler keeps its own copy because the loop variable refers into the controller's
        // list, which may have changed by the time of the click.
        const WindowExtrasController::TuckedWindow copy = record;
        connect(bringBack, &QAbstractButton::clicked, this, [this, copy] { m_controller.bringBack(copy); });
        line->addWidget(bringBack, 0, Qt::AlignVCenter);
        m_tuckedStack->addWidget(row);
        m_tuckedRows.append(row);
    }
    // Made anew with each non-empty list. The member is a QPointer, which turns null when its
    // button is destroyed, so bringAllBackButton() does not return a dangling pointer.
    m_bringAllBack = new KitBorderedButton(QStringLiteral("Bring All Back"), KitBorderedButton::Size::small);
    connect(m_bringAllBack, &QAbstractButton::clicked, this, [this] { m_controller.bringAllBack(); });
    m_tuckedStack->addWidget(m_bringAllBack, 0, Qt::AlignLeft);
}

} // namespace talvorn
