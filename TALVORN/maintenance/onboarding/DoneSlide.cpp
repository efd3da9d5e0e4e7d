/*
 * Builds the closing slide of the tour and keeps its changing parts in step with the features that
 * are on. The constructor lays out the fixed widgets once and ends with refresh, which sets the
 * quick controls texts, the chips and the subtitle. refresh takes its list from summary, which
 * reads the dependencies afresh on each call, and compares it with chipTitles to see whether the
 * chips on screen are still right. That comparison rests on the object names of the chip widgets.
 */
#include "TALVORN/maintenance/onboarding/DoneSlide.h"

#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/maintenance/onboarding/DoneMark.h"
#include "TALVORN/maintenance/onboarding/FlowLayout.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/maintenance/onboarding/OnboardingLook.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr int chipAreaWidth = 640;

// The feature is tested before isOn is called, so one that this setup does not provide counts as
// off.
bool featureOn(const OnboardingFeature& feature) {
    return feature && feature.isOn();
}

} // namespace

QList<DoneSlide::Entry> DoneSlide::summary(const OnboardingDependencies& d) {
    // On and able to work here: a switch that is on over nothing to work with runs nothing.
    const auto moduleOn = [&d](TalvornModule module) {
        // A module with no state counts as off, the same as one that is disabled or cannot work
        // here.
        const auto state = d.modules.moduleState(module);
        return state && state->isEnabled && d.modules.worksHere(module);
    };
    // The windows module's shortcuts always; its snapping only while the Windows page's switch is on.
    const bool snapping = d.edgeSnapping && d.edgeSnapping();
    // Row order is chip order. The flag alone decides whether a row is kept, so the windows row
    // appears whenever its module is on, and snapping changes just its title.
    const std::vector<std::pair<bool, Entry>> rows{
        {featureOn(d.notch), {QStringLiteral("Island"), QStringLiteral("rectangle.topthird.inset.filled")}},
        {moduleOn(TalvornModule::windows),
         {snapping ? QStringLiteral("Window snapping") : QStringLiteral("Window shortcuts"),
          QStringLiteral("macwindow.on.rectangle")}},
        {featureOn(d.clipboardHistory), {QStringLiteral("Clipboard history"), QStringLiteral("doc.on.clipboard")}},
        {featureOn(d.launcher), {QStringLiteral("Launcher"), QStringLiteral("magnifyingglass")}},
        {featureOn(d.dictation), {QStringLiteral("Dictation"), QStringLiteral("mic")}},
        {moduleOn(TalvornModule::battery), {QStringLiteral("Battery"), QStringLiteral("battery.75percent")}},
        {featureOn(d.mouse), {QStringLiteral("Mouse wheel"), QStringLiteral("computermouse")}},
        {moduleOn(TalvornModule::statistics),
         {QStringLiteral("System monitor"), QStringLiteral("gauge.with.dots.needle.50percent")}},
        {featureOn(d.radial), {QStringLiteral("Radial menu"), QStringLiteral("circle.circle")}},
        {featureOn(d.menuBar), {QStringLiteral("Tidy the tray"), QStringLiteral("menubar.rectangle")}},
    };
    QList<Entry> entries;
    for (const auto& [on, entry] : rows) {
        if (on)
            entries.append(entry);
    }
    return entries;
}

DoneSlide::DoneSlide(const OnboardingDependencies& dependencies, QWidget* parent)
    : OnboardingSlide(dependencies, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(60, 0, 60, 0);
    layout->setSpacing(16);
    layout->addStretch();
    // The callback runs when the mark is first shown, not here, so it picks up the motion setting
    // of that moment. The layout gives the mark its parent.
    auto* mark = new DoneMark([this] { return reduceMotion(); });
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    KitText* title = OnboardingLook::title(QStringLiteral("You're all set."), 36);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    rise(title, 1);
    // The text starts empty on purpose: refresh takes an empty subtitle as the sign that it has
    // not filled the slide yet.
    m_subtitle = OnboardingLook::body({}, 15);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_subtitle);
    rise(m_subtitle, 2);

    m_chips = new QWidget;
    m_chips->setMaximumWidth(chipAreaWidth);
    m_flow = new FlowLayout(8, m_chips);
    layout->addWidget(m_chips, 0, Qt::AlignHCenter);
    rise(m_chips, 3);

    auto* where = new QWidget;
    auto* row = new QHBoxLayout(where);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(14);
    row->addStretch();
    // Filled by refresh, which follows a tray that appears or goes while the slide is open.
    m_quickControls = OnboardingLook::whereRow(QStringLiteral("menubar.rectangle"), QStringLiteral("Panel"),
                                               QStringLiteral("Quick controls"));
    // The two texts are found by the exact strings passed to whereRow above, so both places must
    // change together. This has to come before refresh, which may replace those strings. A text
    // that is not found leaves its pointer null, and refresh then leaves the row as it is.
    const QList<KitText*> quickTexts = m_quickControls->findChildren<KitText*>();
    for (KitText* text : quickTexts) {
        if (text->text() == QStringLiteral("Panel"))
            m_quickTitle = text;
        else if (text->text() == QStringLiteral("Quick controls"))
            m_quickText = text;
    }
    row->addWidget(m_quickControls);
    row->addWidget(OnboardingLook::whereRow(QStringLiteral("sidebar.left"), QStringLiteral("TALVORN window"),
                                            QStringLiteral("Every tool's page")));
    row->addWidget(OnboardingLook::whereRow(QStringLiteral("command"), QStringLiteral("Ctrl+K"),
                                            QStringLiteral("Any action by name")));
    row->addStretch();
    layout->addWidget(where);
    rise(where, 4);
    KitText* footnote =
        OnboardingLook::body(QStringLiteral("Open this tour again from Help › Welcome to TALVORN."), 12, true);
    footnote->setAlignment(Qt::AlignHCenter);
    layout->addWidget(footnote);
    rise(footnote, 5);
    layout->addStretch();
    refresh();
}

void DoneSlide::refresh() {
    // Without a tray there is no icon to click: the same controls open from the window's File menu.
    const bool tray = !m_dependencies.trayShown || m_dependencies.trayShown();
    // A trayShown callback that is not set counts as a tray being there. This part stands before
    // the early return below because the tray can change while the list of features does not.
    if (m_quickTitle && m_quickText) {
        m_quickTitle->setText(tray ? QStringLiteral("Panel") : QStringLiteral("File › Quick Controls"));
        m_quickText->setText(tray ? QStringLiteral("Quick controls") : QStringLiteral("In the TALVORN window"));
    }
    const QList<Entry> entries = summary(m_dependencies);
    // Chips are rebuilt only when the titles differ. On the first call with nothing turned on both
    // lists are empty and equal; the empty subtitle is then what lets the code go on and write its
    // text.
    if (chipTitles() == [&] {
            QStringList titles;
            for (const Entry& entry : entries)
                titles.append(entry.title);
            return titles;
        }() && !m_subtitle->text().isEmpty())
        return;
    // addWidget appends, so the old chips have to leave the layout before the new ones go in.
    emptyLayout(m_flow);
    for (const Entry& entry : entries)
        m_flow->addWidget(OnboardingLook::chip(entry.title, entry.symbol));
    m_chips->setVisible(!entries.isEmpty());
    m_subtitle->setText(entries.isEmpty() ? QStringLiteral("Nothing new is running in the background. Every tool "
                                                           "also works when you open it.")
                                          : QStringLiteral("Turned on and ready:"));
}

// Titles are read back from object names, so refresh can recognise an unchanged list only as long
// as OnboardingLook::chip names each widget after its title. Layout items without a widget are
// skipped.
QStringList DoneSlide::chipTitles() const {
    QStringList titles;
    for (int i = 0; i < m_flow->count(); ++i) {
        if (QWidget* chip = m_flow->itemAt(i)->widget())
            titles.append(chip->objectName());
    }
    return titles;
}

} // namespace talvorn
