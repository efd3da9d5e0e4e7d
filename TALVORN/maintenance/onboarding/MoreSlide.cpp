/*
 * Builds the slide from a table: cards() makes one row for each tool available here, and the
 * constructor turns each row into a card in a grid of four columns, with the capture note in the
 * cell after the last. A switched card calls its row's `set`, then refresh() reads every row's
 * functions again and passes the results to the cards. A change of access leads to refresh() as
 * well. The rows in m_rows and the cards in m_cards are matched by title.
 */
#include "TALVORN/maintenance/onboarding/MoreSlide.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/maintenance/onboarding/AccessTrust.h"
#include "TALVORN/maintenance/onboarding/FlowLayout.h"
#include "TALVORN/maintenance/onboarding/OnboardingLook.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

const QColor moreBlue(47, 167, 255);
const QColor moreTeal(18, 181, 165);

// Wraps a constant line as a function, so that refresh() can ask every row for its text in the
// same way. The text is copied into the closure.
std::function<QString()> fixedText(const QString& text) {
    return [text] { return text; };
}

// Builds the card for the capture shortcut, which has no switch. It is not in m_rows, so refresh()
// and cardTitles() pass it by.
QWidget* captureNote() {
    QWidget* card = OnboardingLook::card(18, 0.75);
    card->setObjectName(QStringLiteral("Capture"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(OnboardingLook::symbolTile(QStringLiteral("camera.viewfinder"), 36, {moreBlue, moreTeal}, true));
    top->addStretch();
    top->addWidget(new TourKeys({QStringLiteral("Alt"), QStringLiteral("Shift"), QStringLiteral("Super"), QStringLiteral("5")}));
    layout->addLayout(top);
    layout->addWidget(new KitText(QStringLiteral("Capture"), KitFont::make(15, QFont::DemiBold, KitFont::Design::rounded),
                                  KitSystemColors::label()));
    layout->addWidget(
        OnboardingLook::body(QStringLiteral("Screenshots, recordings and text from the screen are always ready."), 12.5));
    layout->addStretch();
    return card;
}

} // namespace

QString MoreSlide::dictationText(const QString& keyName) {
    return QStringLiteral("Hold %1, speak, let go. The words appear where you type.").arg(keyName);
}

// With "Super" as the held key this gives "Hold Super for a ring of your apps and actions at the
// pointer."; without a held key the line names no key at all.
QString MoreSlide::radialText(const std::optional<QString>& holdKeyName) {
    if (holdKeyName)
        return QStringLiteral("Hold %1 for a ring of your apps and actions at the pointer.").arg(*holdKeyName);
    return QStringLiteral("A ring of your apps and actions at the pointer.");
}

// The order of the pushes is the order on the slide. The text, note and module closures refer to
// the dependencies and the module directory instead of copying them, so both must outlive the
// rows. A feature's own `isOn` and `set` are copied.
std::vector<MoreSlide::Card> MoreSlide::cards() const {
    const OnboardingDependencies& d = m_dependencies;
    auto moduleOn = [&modules = d.modules](TalvornModule module) {
        return [&modules, module] {
            // A module for which the directory has no state reads as off.
            const auto state = modules.moduleState(module);
            return state && state->isEnabled;
        };
    };
    auto moduleSet = [&modules = d.modules](TalvornModule module) {
        return [&modules, module](bool on) { modules.setModuleEnabled(module, on); };
    };
    std::vector<Card> rows;
    // The feature tests true only when it has both `isOn` and `set`, so the closures below can
    // call them without checking again.
    if (d.launcher)
        rows.push_back({QStringLiteral("Launcher"), QStringLiteral("magnifyingglass"), d.launcher.isOn, d.launcher.set,
                        [&d] {
                            // The keys are asked for at each refresh, so the line follows a change
                            // of shortcut.
                            return QStringLiteral("%1 opens apps, files, maths and emoji from anywhere.")
                                .arg(d.launcherKeys ? d.launcherKeys() : QStringLiteral("Alt+Space"));
                        },
                        [&d] {
                            // The conflict is asked about only while the launcher is on; switched
                            // off, the card carries no note.
                            return d.launcher.isOn() && d.launcherConflict && d.launcherConflict()
                                       ? QStringLiteral("Another app uses these keys. Choose others on the Launcher page.")
                                       : QString();
                        },
                        false});
    if (d.dictation)
        rows.push_back({QStringLiteral("Dictation"), QStringLiteral("mic.fill"), d.dictation.isOn, d.dictation.set,
                        [&d] { return dictationText(d.dictationKeyName ? d.dictationKeyName() : QStringLiteral("fn")); },
                        {}, false});
    // No card for a tool with nothing to work with here: a desktop without a battery gets no Battery.
    if (d.modules.worksHere(TalvornModule::battery))
        rows.push_back({QStringLiteral("Battery"), QStringLiteral("battery.75percent"), moduleOn(TalvornModule::battery),
                        moduleSet(TalvornModule::battery),
                        fixedText(QStringLiteral("Charge, health and what drains it, over time.")), {}, false});
    // This row has no condition, so the slide has at least one card whatever the dependencies
    // hold.
    rows.push_back({QStringLiteral("System monitor"), QStringLiteral("gauge.with.dots.needle.50percent"),
                    moduleOn(TalvornModule::statistics), moduleSet(TalvornModule::statistics),
                    fixedText(QStringLiteral("CPU, memory, disk and network, with alerts when something runs hot.")),
                    {}, false});
    // The last value, true, marks a tool that needs the session's access; refresh() then asks for
    // it while the tool is on. The radial menu is marked likewise.
    if (d.mouse)
        rows.push_back({QStringLiteral("Mouse wheel"), QStringLiteral("computermouse"), d.mouse.isOn, d.mouse.set,
                        fixedText(QStringLiteral("Scroll a mouse the classic way while the touchpad stays natural.")),
                        {}, true});
    if (d.radial)
        rows.push_back({QStringLiteral("Radial menu"), QStringLiteral("circle.circle"), d.radial.isOn, d.radial.set,
                        [&d] { return radialText(d.radialHoldKeyName ? d.radialHoldKeyName() : std::nullopt); }, {},
                        true});
    if (d.menuBar)
        rows.push_back({QStringLiteral("Tidy the tray"), QStringLiteral("menubar.rectangle"), d.menuBar.isOn,
                        d.menuBar.set,
                        fixedText(QStringLiteral("Hide panel icons you rarely use behind a small arrow.")), {}, false});
    return rows;
}

MoreSlide::MoreSlide(const OnboardingDependencies& dependencies, QWidget* parent)
    : OnboardingSlide(dependencies, parent)
    , m_access(new AccessTrust(dependencies.trust, dependencies.trustPoll, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(44, 48, 44, 0);
    layout->setSpacing(16);
    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    KitText* eyebrow = OnboardingLook::eyebrow(QStringLiteral("More"), moreBlue);
    KitText* title = OnboardingLook::title(QStringLiteral("A few more good things."), 30);
    KitText* subtitle = OnboardingLook::body(
        QStringLiteral("Turn on what sounds useful. Everything else waits in the sidebar."), 14);
    header->addWidget(eyebrow);
    header->addWidget(title);
    header->addWidget(subtitle);
    layout->addLayout(header);
    rise(eyebrow, 0);
    rise(title, 1);
    rise(subtitle, 2);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    // The rows must be in place before refresh() runs, since it walks them and not the cards.
    m_rows = cards();
    int index = 0;
    for (const Card& row : m_rows) {
        auto* card = new MiniFeatureCard(row.symbol, row.title);
        // Titles must be unique: a second card with the same title would replace the first here,
        // and the first would get no further updates.
        m_cards.insert(row.title, card);
        // Cells fill from left to right, four to a row: index 5 lands in row 1, column 1.
        grid->addWidget(card, index / 4, index % 4);
        // The three header texts take steps 0 to 2, then the cards follow in pairs: indices 0 and
        // 1 share step 3, indices 2 and 3 share step 4.
        rise(card, 3 + index / 2);
        // The closure keeps its own copy of `set`, so it does not depend on the storage of m_rows.
        connect(card, &MiniFeatureCard::switched, this, [this, set = row.set](bool on) {
            set(on);
            // The state is read back rather than taken from `on`: if the feature did not follow
            // the switch, the card is told its real state.
            refresh();
        });
        connect(card, &MiniFeatureCard::accessRequested, m_access, &AccessTrust::prompt);
        ++index;
    }
    // `index` is now the number of cards, so the note takes the next free cell. With all seven
    // cards that is row 1, column 3, which completes the grid.
    QWidget* note = captureNote();
    grid->addWidget(note, index / 4, index % 4);
    rise(note, 3 + index / 2);
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, 1);
    // The grid had no parent widget until now; joining the slide's layout makes the cards and the
    // note children of the slide.
    layout->addLayout(grid);
    layout->addStretch();
    connect(m_access, &AccessTrust::trustedChanged, this, &MoreSlide::refresh);
    // This comes last because it looks up a card for each row and uses it without a null check.
    refresh();
}

QStringList MoreSlide::cardTitles() const {
    QStringList titles;
    for (const Card& row : m_rows)
        titles.append(row.title);
    return titles;
}

void MoreSlide::refresh() {
    for (const Card& row : m_rows) {
        MiniFeatureCard* card = m_cards.value(row.title);
        const bool on = row.isOn();
        // The access request shows for a tool that needs access, is on and lacks it. Switching the
        // tool off or gaining access clears it at the next refresh.
        card->setState(on, row.text(), row.note ? row.note() : QString(),
                       row.needsAccess && on && !m_access->trusted());
    }
}

// Access is followed from here until hideEvent() stops it, so a hidden slide does not keep
// watching.
void MoreSlide::showEvent(QShowEvent* event) {
    OnboardingSlide::showEvent(event);
    m_access->watch();
}

void MoreSlide::hideEvent(QHideEvent* event) {
    m_access->stop();
    OnboardingSlide::hideEvent(event);
}

} // namespace talvorn
