/*
 * Builds the card once, in its constructor, from an application and its AppFacts; nothing
 * refreshes it later, so changed facts need a new card. The fact rows are gathered in m_rows first
 * and the grid is laid out from that list, which keeps facts() and the visible rows in agreement.
 * Open and Show in File Manager call the inventory directly, while Uninstall closes the card and
 * hands over to the callback it was given.
 */
#include "TALVORN/apps/page/AppDetailCard.h"

#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/apps/page/AppRow.h"
#include "TALVORN/kit/FileByteCount.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// A fact on one line, cut in the middle when it is wider than its column (a long folder keeps its
// start and its last folders), with the whole of it as its tooltip.
class MiddleCutLabel final : public QLabel {
public:
    MiddleCutLabel(const QString& text, QWidget* parent) : QLabel(parent), m_full(text) {
        setToolTip(text);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        // With an ignored width hint a long text can't widen the column, and the shorter text set
        // on a resize doesn't feed back into the layout's width.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(text);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // Cuts from m_full and not from text(), which may already be cut; that way a label made
        // wider again gets its missing part back.
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
        QLabel::resizeEvent(event);
    }

private:
    QString m_full;
};

} // namespace

// Gives the folder that holds the app's file, with home shortened: for home /home/u,
// /home/u/Applications/x.AppImage gives "~/Applications", and a file directly in home gives "~".
QString AppDetailCard::folderText(const InstalledApplication& app, const QString& home) {
    const QString folder = QFileInfo(app.url.toLocalFile()).path();
    if (folder == home)
        return QStringLiteral("~");
    // The added slash keeps a sibling such as /home/u2 from matching /home/u and turning into
    // "~2".
    if (folder.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + folder.mid(home.size());
    return folder;
}

AppDetailCard::AppDetailCard(const InstalledApplication& app, const AppFacts& facts, AppInventoryController& inventory,
                             std::function<void()> uninstall, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("AppDetailCard"));
    setFixedWidth(cardWidth);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(installedApplicationIcon(app).pixmap(56, 56));
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new KitText(app.name, KitFont::make(17, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label(), this));
    QStringList parts;
    // A version equal to the unavailable() marker is left out like an empty one. When the source
    // is left out too, m_header stays empty and no second line is added.
    if (!app.version.isEmpty() && app.version != InstalledApplication::unavailable())
        parts.append(QStringLiteral("Version ") + app.version);
    if (app.hasAppStoreReceipt)
        parts.append(app.sourceHint);
    m_header = parts.join(QStringLiteral(" \u00B7 "));
    if (!m_header.isEmpty())
        titles->addWidget(new KitText(m_header, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel(), this));
    header->addLayout(titles, 1);
    column->addLayout(header);

    // Size and last use keep their row when unknown, with a word in place of the value; the Opened
    // row is dropped instead when there is no count.
    m_rows.append({QStringLiteral("Size"), facts.bytes ? fileByteCount(*facts.bytes) : QStringLiteral("Unknown")});
    m_rows.append({QStringLiteral("Last used"),
                   facts.lastUsed ? QLocale().toString(facts.lastUsed->toLocalTime(), QLocale::ShortFormat)
                                  : QStringLiteral("Not yet")});
    if (facts.uses)
        m_rows.append({QStringLiteral("Opened"), *facts.uses == 1 ? QStringLiteral("Once") : QStringLiteral("%1 times").arg(*facts.uses)});
    m_rows.append({QStringLiteral("Where"), folderText(app, QDir::homePath())});
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    // The value column takes all spare width. The values ask for none themselves, so without this
    // stretch they would have no claim to it.
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < m_rows.size(); ++i) {
        grid->addWidget(new KitText(m_rows[i].first, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel(), this), i, 0);
        grid->addWidget(new MiddleCutLabel(m_rows[i].second, this), i, 1);
    }
    column->addLayout(grid);
    auto* advice = new KitText(app.updateAdvice(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel(), this);
    column->addWidget(advice);

    auto* buttons = new QHBoxLayout;
    // Small buttons: the three titles fit the card's width side by side.
    auto* open = new KitBorderedButton(QStringLiteral("Open"), KitBorderedButton::Size::small, this);
    open->setProminent(true);
    m_open = open;
    // Open is enabled only when applicationForOpening yields nothing for this app. It is asked
    // once, here, so the button doesn't follow later changes.
    m_open->setEnabled(!inventory.applicationForOpening(app));
    // The application is copied into the handler, but the inventory is held by reference and must
    // outlive the card.
    connect(m_open, &QAbstractButton::clicked, this, [&inventory, app] { inventory.openApplication(app); });
    auto* reveal = new KitBorderedButton(QStringLiteral("Show in File Manager"), KitBorderedButton::Size::small, this);
    connect(reveal, &QAbstractButton::clicked, this, [&inventory, app] { inventory.revealApplication(app); });
    m_uninstallButton = new KitBorderedButton(QStringLiteral("Uninstall…"), KitBorderedButton::Size::small, this);
    m_uninstallButton->setObjectName(QStringLiteral("destructive"));
    // The callback may be empty; the button then just closes the card.
    connect(m_uninstallButton, &QAbstractButton::clicked, this, [this, uninstall = std::move(uninstall)] {
        // The card closes before the hand-off opens the Uninstaller's sheet.
        close();
        if (uninstall)
            uninstall();
    });
    buttons->addWidget(m_open);
    buttons->addWidget(reveal);
    buttons->addStretch();
    buttons->addWidget(m_uninstallButton);
    column->addLayout(buttons);
}

} // namespace talvorn
