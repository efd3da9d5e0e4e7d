/*
 * Builds the slide as one column: the hero, a title, a subtitle, a row of three cards and a
 * footnote, each also passed to `rise` with its place in the order. The words that depend on the
 * desktop having a tray are left blank while building. The constructor's last step, refresh, fills
 * them in, and calling it again rewords the same widgets in place.
 */
#include "TALVORN/maintenance/onboarding/WelcomeSlide.h"

#include "TALVORN/maintenance/onboarding/WelcomeHero.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/maintenance/onboarding/OnboardingLook.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace {

const QColor violet(123, 97, 255);

// Plain pointers that own nothing: the heading and the line belong to the card, and the card to
// whichever layout takes it.
struct WayCard {
    QWidget* card;
    KitText* heading;
    KitText* line;
};

// Builds a card without a parent and returns its two texts as well, so that the caller can reword
// them later. The accessible name is put together once, from the title and text given here, so
// whoever changes the texts must set it again.
WayCard wayCard(const QString& symbol, const QString& title, const QString& text) {
    QWidget* card = OnboardingLook::card(16, 0.7);
    card->setAccessibleName(title + QStringLiteral(". ") + text);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    layout->addWidget(OnboardingLook::symbolTile(symbol, 32, {violet}, false), 0, Qt::AlignHCenter);
    auto* heading = new KitText(title, KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    heading->setAlignment(Qt::AlignHCenter);
    layout->addWidget(heading);
    KitText* line = OnboardingLook::body(text, 11.5);
    line->setAlignment(Qt::AlignHCenter);
    layout->addWidget(line);
    // Takes up the spare height, so that in a row of cards with texts of different lengths the
    // contents stay at the top.
    layout->addStretch();
    return {card, heading, line};
}

} // namespace

WelcomeSlide::WelcomeSlide(const OnboardingDependencies& dependencies, QWidget* parent)
    : OnboardingSlide(dependencies, parent)
    , m_trayShown(dependencies.trayShown) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(60, 20, 60, 0);
    layout->setSpacing(14);

    // Scaled to leave the slide's texts their room.
    auto* hero = new WelcomeHero([this] { return reduceMotion(); }, QSize(236, 236));
    layout->addWidget(hero, 0, Qt::AlignHCenter);
    rise(hero, 0);

    KitText* title = OnboardingLook::title(QStringLiteral("Welcome to TALVORN"), 40);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    rise(title, 1);

    m_subtitle = OnboardingLook::body(QString(), 17);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_subtitle);
    rise(m_subtitle, 2);

    auto* cards = new QWidget;
    auto* row = new QHBoxLayout(cards);
    row->setContentsMargins(30, 6, 30, 0);
    row->setSpacing(12);
    // Left blank because its words depend on the tray. Its parts are kept in members for refresh;
    // the other two cards have fixed words, so only their widgets are used.
    const WayCard quickControls = wayCard(QStringLiteral("menubar.rectangle"), {}, {});
    m_quickControls = quickControls.card;
    m_quickControlsTitle = quickControls.heading;
    m_quickControlsText = quickControls.line;
    row->addWidget(m_quickControls);
    row->addWidget(wayCard(QStringLiteral("sidebar.left"), QStringLiteral("The TALVORN window"),
                           QStringLiteral("Every tool has its own page, with what it does now."))
                       .card);
    row->addWidget(
        wayCard(QStringLiteral("command"), QStringLiteral("Ctrl+K"), QStringLiteral("Type the name of what you want to do."))
            .card);
    layout->addWidget(cards);
    rise(cards, 3);

    KitText* footnote = OnboardingLook::body(
        QStringLiteral("About a minute. Nothing turns on by itself, and what the tools read stays on this computer; "
                       "only the update check asks the update server for a new version (Settings › General)."), 12, true);
    footnote->setAlignment(Qt::AlignHCenter);
    layout->addWidget(footnote);
    rise(footnote, 4);
    layout->addStretch();
    // Must come after the subtitle and the first card are made, because refresh writes through
    // their pointers, which are null until then.
    refresh();
}

// Asks about the tray once and words the subtitle, the card and its accessible name from that one
// answer, so they cannot disagree. When no function was supplied, a tray is taken to be there.
void WelcomeSlide::refresh() {
    // A desktop with no tray shows no icon to click; the same controls open from the window's menu.
    const bool tray = !m_trayShown || m_trayShown();
    const QString title = tray ? QStringLiteral("The panel") : QStringLiteral("Quick Controls");
    const QString text = tray ? QStringLiteral("Click TALVORN's icon in the desktop's panel for quick controls.")
                              : QStringLiteral("This desktop shows no tray: choose File › Quick Controls in the "
                                               "TALVORN window.");
    // The first arg fills %1 and the second %2, giving "and 27 more tools. One app, one window."
    // without a tray. The 27 is a fixed number, not counted from a list of tools.
    m_subtitle->setText(QStringLiteral("Keep Awake, Capture, Clipboard and %1 more tools. One app, %2.")
                            .arg(27)
                            .arg(tray ? QStringLiteral("one icon in the panel") : QStringLiteral("one window")));
    m_quickControlsTitle->setText(title);
    m_quickControlsText->setText(text);
    m_quickControls->setAccessibleName(title + QStringLiteral(". ") + text);
}

} // namespace talvorn
