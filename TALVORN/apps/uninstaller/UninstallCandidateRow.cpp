/*
 * Lays out one candidate as a row of widgets, all in the constructor; no method refreshes it, so a
 * changed candidate or busy state needs a new row. Clicks leave through the two callbacks, and the
 * row itself decides nothing about the selection. One test, isSelectable(), governs the enabled
 * checkbox, the explaining sentence and the dimming, so these agree.
 */
#include "TALVORN/apps/uninstaller/UninstallCandidateRow.h"

#include "TALVORN/kit/FileByteCount.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"

#include <QCheckBox>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace talvorn {

// With the home folder "/home/user", "/home/user/.cache/foo" becomes "~/.cache/foo". The slash in
// the test leaves "/home/user2/foo" as it is, and the home folder itself too.
QString UninstallCandidateRow::abbreviated(const QString& path) {
    const QString home = QDir::homePath();
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QString UninstallCandidateRow::leftAloneText() {
    return QStringLiteral("TALVORN leaves this one alone. Remove it with the app's own uninstaller.");
}

UninstallCandidateRow::UninstallCandidateRow(const UninstallCandidate& item, bool selected, bool busy,
                                             std::function<void(bool)> set, std::function<void()> reveal,
                                             QWidget* parent)
    : QWidget(parent), m_item(item) {
    setObjectName(QStringLiteral("UninstallCandidateRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    m_check = new QCheckBox(this);
    m_check->setAccessibleName(uninstallCategoryRawValue(item.category));
    // The state is set before the signal is connected, so building a row does not report a choice
    // the user never made.
    m_check->setChecked(selected);
    m_check->setEnabled(!busy && item.isSelectable());
    connect(m_check, &QCheckBox::toggled, this, [set = std::move(set)](bool on) {
        if (set)
            set(on);
    });
    row->addWidget(m_check, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Adds a label below the earlier ones and records it for texts(). A line count of 0 sets no
    // limit, so evidence and warnings are not cut to one line.
    auto add = [this, texts](const QString& text, const QFont& font, const AdaptiveColor& color, int lines) {
        auto* label = new KitText(text, font, color, this);
        if (lines > 0)
            label->setMaxLines(lines);
        texts->addWidget(label);
        m_texts.append(label);
    };
    const QString name = item.url.section(QLatin1Char('/'), -1);
    add(name + QStringLiteral("  ·  ") + uninstallCategoryRawValue(item.category), KitFont::make(13.5, QFont::DemiBold),
        KitSystemColors::label(), 1);
    add(abbreviated(item.url), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel(), 1);
    add(item.evidence, KitFont::make(11, QFont::Normal), KitSystemColors::tertiaryLabel(), 0);
    if (item.tree && item.tree->containsModels)
        add(QStringLiteral("Holds model files"), KitFont::make(11, QFont::Normal), KitSystemColors::orange(), 0);
    // A concrete issue takes precedence; the general sentence appears only when the row cannot be
    // chosen and no issue says why.
    if (item.issue)
        add(*item.issue, KitFont::make(11, QFont::Normal), KitSystemColors::orange(), 0);
    else if (!item.isSelectable())
        add(leftAloneText(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel(), 0);
    row->addLayout(texts, 1);
    if (item.tree) {
        auto* size = new QLabel(fileByteCount(item.tree->bytes), this);
        QFont font = KitFont::make(12.5, QFont::DemiBold);
        size->setFont(font);
        row->addWidget(size, 0, Qt::AlignTop);
    }
    auto* button = new V3IconButton(QStringLiteral("magnifyingglass"), QStringLiteral("Show in File Manager"),
                                    KitSystemColors::accent(), this);
    button->setEnabled(!busy);
    connect(button, &QAbstractButton::clicked, this, [reveal = std::move(reveal)] {
        if (reveal)
            reveal();
    });
    m_reveal = button;
    row->addWidget(button, 0, Qt::AlignTop);
    // The widget owns the effect once it is set. It fades the whole row, but the file manager
    // button still works.
    if (!item.isSelectable()) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(rowOpacity());
        setGraphicsEffect(dim);
    }
}

// Follows the order in which the constructor added the labels. The size is a plain QLabel and is
// not among them.
QStringList UninstallCandidateRow::texts() const {
    QStringList all;
    for (KitText* text : m_texts)
        all.append(text->text());
    return all;
}

} // namespace talvorn
