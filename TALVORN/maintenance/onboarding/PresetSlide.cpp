/*
 * Builds the slide on which pressing a preset's card switches its set of tools on at once. The
 * press runs choose(), which marks the card, applies the preset through the dependencies and then
 * fills the summary from the state that results. The summary stays hidden until the first choice.
 * Because choose() does all of this itself, calling it directly has the same effect as a press.
 */
#include "TALVORN/maintenance/onboarding/PresetSlide.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitLayouts.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/maintenance/onboarding/OnboardingLook.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <array>

namespace talvorn {

namespace {

// The same two colours that onboardingStepColors() gives for the preset step, written out again
// here: a change to one doesn't reach the other.
const QColor blue(61, 139, 255);
const QColor teal(18, 181, 165);

// A preset's card: its symbol (a check once chosen), title and text; a teal outline while chosen.
class PresetCard final : public QAbstractButton {
public:
    explicit PresetCard(OnboardingPreset preset)
        : m_preset(preset) {
        setCheckable(true);
        // choose() keeps a single card checked, not Qt. A click toggles the card before clicked is
        // emitted, so pressing the chosen card unchecks it for a moment and choose() checks it
        // again.
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(onboardingPresetTitle(preset));
        setMinimumHeight(150);
        // The four cards share the row equally, whatever their texts.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // With the width hint ignored, this is what keeps a card from being squeezed to nothing.
        setMinimumWidth(120);
        auto* layout = new QVBoxLayout(this);
        // The extra 30 on top make room for the symbol, which paintEvent() draws from 14 to 40;
        // the title starts at 44.
        layout->setContentsMargins(14, 14 + 30, 14, 14);
        layout->setSpacing(8);
        layout->addWidget(new KitText(onboardingPresetTitle(preset),
                                      KitFont::make(15, QFont::DemiBold, KitFont::Design::rounded),
                                      KitSystemColors::label()));
        layout->addWidget(OnboardingLook::body(onboardingPresetText(preset), 12));
        layout->addStretch();
        // Lets presses on the title and text reach the card itself. It must come after the widgets
        // are added, since the layout makes them children of the card only then.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto appearance = KitEnvironment::appearance(this);
        QColor fill = KitSystemColors::windowBackground().resolve(appearance);
        fill.setAlphaF(isChecked() ? 0.95f : 0.65f);
        painter.setBrush(fill);
        if (isChecked()) {
            painter.setPen(QPen(teal, 2));
        } else {
            QColor line = KitSystemColors::label().resolve(appearance);
            line.setAlphaF(0.06f);
            painter.setPen(QPen(line, 1));
        }
        // The chosen outline is 2 wide and centred on this rectangle's edge, so an inset of 1
        // keeps its outer half from being cut off by the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 18, 18);
        const QString symbol = isChecked() ? QStringLiteral("checkmark.circle.fill") : onboardingPresetSymbol(m_preset);
        KitSymbols::paint(painter, QRectF(14, 14, 26, 26), symbol, 22, isChecked() ? teal : blue);
    }

private:
    OnboardingPreset m_preset;
};

} // namespace

PresetSlide::PresetSlide(const OnboardingDependencies& dependencies, QWidget* parent)
    : OnboardingSlide(dependencies, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(44, 48, 44, 0);
    layout->setSpacing(16);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    KitText* eyebrow = OnboardingLook::eyebrow(QStringLiteral("Start with a set"), blue);
    KitText* title = OnboardingLook::title(QStringLiteral("What do you use this computer for?"), 30);
    KitText* subtitle =
        OnboardingLook::body(QStringLiteral("Pick a set to turn its tools on now, or skip and choose page by page."), 14);
    header->addWidget(eyebrow);
    header->addWidget(title);
    header->addWidget(subtitle);
    layout->addLayout(header);
    rise(eyebrow, 0);
    rise(title, 1);
    rise(subtitle, 2);

    auto* cards = new QWidget;
    auto* row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (OnboardingPreset preset : allOnboardingPresets()) {
        auto* card = new PresetCard(preset);
        card->setObjectName(QStringLiteral("preset-%1").arg(int(preset)));
        row->addWidget(card, 1);
        m_cards.insert(preset, card);
        connect(card, &QAbstractButton::clicked, this, [this, preset] { choose(preset); });
    }
    layout->addWidget(cards);
    // The row is handed over as a single item, so the cards rise together after the three header
    // texts.
    rise(cards, 3);

    m_summary = OnboardingLook::card(16, 0.6);
    auto* summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(14, 14, 14, 14);
    summary->setSpacing(5);
    m_heading = new KitText({}, KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    summary->addWidget(m_heading);
    // The lines have a layout of their own so that choose() can empty it without touching the
    // heading above or the fixed note below.
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(5);
    summary->addLayout(m_lines);
    summary->addWidget(OnboardingLook::body(
        QStringLiteral("What the tools read stays on this computer. TALVORN asks its update server for a new "
                       "version soon after it starts and then every hour; turn that off in Settings › General. "
                       "Permissions are asked only when a tool needs them."),
        12,
        true));
    // Not handed to rise() like the items above: it comes into view through choose().
    m_summary->hide();
    layout->addWidget(m_summary);
    layout->addStretch();
}

void PresetSlide::choose(OnboardingPreset preset) {
    m_chosen = preset;
    // Goes over all the cards, not just the pressed one, so the earlier choice is unchecked and a
    // call without a click marks its card too.
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        it.value()->setChecked(it.key() == preset);
    // Switched first, and the summary read back from what is on now: it names nothing that isn't.
    const std::array features{OnboardingPresetFeature{TalvornModule::clipboard, m_dependencies.clipboardHistory}};
    chooseOnboardingPreset(preset, m_dependencies.modules, m_dependencies.setNotchEnabled, features);
    // Without this, the lines of an earlier choice would stay above the new ones.
    emptyLayout(m_lines);
    // A missing function counts differently for the two facts: with neither supplied, edge
    // snapping is taken as off and the sound server as present.
    const OnboardingPresetFacts facts{
        .edgeSnapping = m_dependencies.edgeSnapping && m_dependencies.edgeSnapping(),
        .soundServer = !m_dependencies.soundServer || m_dependencies.soundServer(),
    };
    const QStringList lines = onboardingPresetBackgroundSummary(preset, m_dependencies.modules, features, facts);
    // No lines is a valid result: the heading is told so, and stands directly above the fixed
    // note.
    m_heading->setText(onboardingPresetSummaryHeading(preset, m_dependencies.modules, !lines.isEmpty()));
    for (const QString& line : lines)
        m_lines->addWidget(OnboardingLook::body(QStringLiteral("•  ") + line, 12.5));
    m_summary->show();
}

// Reads the texts back from the widgets, so it gives what the summary holds now, and an empty list
// before the first choice.
QStringList PresetSlide::summaryLines() const {
    QStringList lines;
    for (int i = 0; i < m_lines->count(); ++i) {
        // mid(3) takes off the bullet and two spaces that choose() puts in front of each line; a
        // change to that prefix has to be made here too.
        if (auto* text = qobject_cast<KitText*>(m_lines->itemAt(i)->widget()))
            lines.append(text->text().mid(3));
    }
    return lines;
}

} // namespace talvorn
