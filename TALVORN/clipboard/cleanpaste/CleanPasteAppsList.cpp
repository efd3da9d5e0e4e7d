/*
 * Builds the rows of excluded applications and the buttons that change them. The buttons do not
 * touch the rows: they change the controller's options or call the chooser, and the controller's
 * signal leads back to a rebuild from the new list. A copy of the list last drawn decides whether
 * a rebuild is needed.
 */
#include "TALVORN/clipboard/cleanpaste/CleanPasteAppsList.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/clipboard/cleanpaste/CleanPastePageV2.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace talvorn {

CleanPasteAppsList::CleanPasteAppsList(CleanPasteController& cleaner, std::function<QString(const QString&)> appName,
                                       std::function<void()> addApp, QWidget* parent)
    : QWidget(parent)
    , m_cleaner(cleaner)
    , m_appName(std::move(appName))
    , m_addApp(std::move(addApp))
    , m_rows(new QVBoxLayout(this)) {
    // The group's surface pads option rows, which bring their own room; these lines bring it here.
    m_rows->setContentsMargins(0, 10, 0, 0);
    m_rows->setSpacing(8);
    // The signal covers the other options too; comparing the lists avoids a rebuild when only
    // those changed.
    connect(&m_cleaner, &CleanPasteController::optionsChanged, this, [this] {
        if (m_shown != m_cleaner.options().excludedApps)
            rebuild();
    });
    rebuild();
}

QAbstractButton* CleanPasteAppsList::removeButton(const QString& id) const {
    // The search goes through all descendants, which it must, as the button sits inside its row's
    // widget.
    return findChild<QAbstractButton*>(QStringLiteral("remove:") + id);
}

void CleanPasteAppsList::rebuild() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // Deletion waits for the event loop because a click on one of these very buttons can lead
        // here, and its sender must outlive its own signal. The layout item is separate and is
        // ours to delete once taken.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // Stays null unless a spreadsheet turns out to be missing below.
    m_spreadsheets = nullptr;
    const QStringList apps = m_cleaner.options().excludedApps;
    m_shown = apps;
    if (apps.isEmpty())
        m_rows->addWidget(new V3OptionRow(QStringLiteral("No apps"), QStringLiteral("Every copy is cleaned"), nullptr));
    QStringList seen;
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const QString& id = apps.at(i);
        // Dividers stand between rows only: three apps get two here, and the one before the
        // buttons comes later.
        if (i > 0)
            m_rows->addWidget(new KitDivider);
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        // A theme without an icon of this name gives a null icon; the tile that replaces it is
        // also 24 × 24, which keeps the names aligned.
        const QIcon icon = QIcon::fromTheme(id);
        if (!icon.isNull()) {
            auto* image = new QLabel;
            image->setPixmap(icon.pixmap(24, 24));
            line->addWidget(image);
        } else {
            line->addWidget(new SymbolTile(QStringLiteral("app.dashed"), 18, KitSystemColors::secondaryLabel(), QSizeF(24, 24)));
        }
        auto* names = new QVBoxLayout;
        names->setSpacing(1);
        const QString name = m_appName(id);
        names->addWidget(new KitText(name, KitFont::make(13, QFont::Normal), KitSystemColors::label()));
        names->addWidget(new KitText(id, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
        line->addLayout(names, 1);
        auto* remove = new V3IconButton(QStringLiteral("minus"), QStringLiteral("Clean copies from ") + name + QStringLiteral(" again"),
                                        KitSystemColors::secondaryLabel());
        // An id listed twice has two rows; the first names the button.
        if (!seen.contains(id))
            remove->setObjectName(QStringLiteral("remove:") + id);
        seen.append(id);
        // The id is captured by value, since it refers into a list that ends with this call.
        connect(remove, &QAbstractButton::clicked, this, [this, id] { CleanPastePageV2::removeExcludedApp(m_cleaner, id); });
        line->addWidget(remove);
        m_rows->addWidget(row);
    }
    m_rows->addWidget(new KitDivider);
    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // Made anew by each rebuild, so a pointer taken from addButton before one must not be kept.
    m_add = new KitBorderedButton(QStringLiteral("Add App…"), KitBorderedButton::Size::small);
    connect(m_add, &QAbstractButton::clicked, this, [this] { m_addApp(); });
    buttonRow->addWidget(m_add);
    QStringList missing;
    for (const QString& id : CleanPastePageV2::spreadsheetApps()) {
        if (!apps.contains(id))
            missing.append(id);
    }
    if (!missing.isEmpty()) {
        m_spreadsheets = new KitBorderedButton(QStringLiteral("Add LibreOffice Calc and Gnumeric"), KitBorderedButton::Size::small);
        // Captures only the ids still absent, so a spreadsheet already listed is not added twice.
        // A later change to the list rebuilds the button with a new set.
        connect(m_spreadsheets, &QAbstractButton::clicked, this, [this, missing] {
            CleanPastePageV2::addSpreadsheetApps(m_cleaner, missing);
        });
        buttonRow->addWidget(m_spreadsheets);
    }
    buttonRow->addStretch();
    m_rows->addWidget(buttons);
}

} // namespace talvorn
