#include "TALVORN/apps/uninstaller/UninstallReviewView.h"

#include "TALVORN/apps/uninstaller/UninstallCandidateRow.h"
#include "TALVORN/apps/uninstaller/UninstallController.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace talvorn {

QString UninstallReviewView::titleFor(int count) {
    return count == 1 ? QStringLiteral("Move 1 item to the Trash?") : QStringLiteral("Move %1 items to the Trash?").arg(count);
}

UninstallReviewView::UninstallReviewView(UninstallController& controller, UninstallReview review, QWidget* parent)
    : QDialog(parent), m_controller(controller), m_review(std::move(review)) {
    setObjectName(QStringLiteral("UninstallReviewView"));
    setFixedWidth(620);
    const QList<UninstallCandidate> items = m_review.inMoveOrder();
    m_title = titleFor(int(items.size()));
    setWindowTitle(m_title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new KitText(m_title, KitFont::make(19, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label(), this));
    titles->addWidget(new KitText(m_review.snapshot.application.name, KitFont::make(12, QFont::Normal),
                                  KitSystemColors::secondaryLabel(), this));
    column->addLayout(titles);
    column->addWidget(new KitText(QStringLiteral("Only these move. If one can't, the ones before it stay in the Trash and "
                                                 "the rest stay where they are. To undo, restore them from the Trash."),
                                  KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel(), this));
    auto* list = new QWidget;
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(12, 12, 12, 12);
    lines->setSpacing(8);
    for (const UninstallCandidate& item : items) {
        const QString line = uninstallCategoryRawValue(item.category) + QStringLiteral("  ") + UninstallCandidateRow::abbreviated(item.url);
        m_lines.append(line);
        auto* label = new QLabel(line, list);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(label);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    // Every line in view up to 300 points; the dialog's own size hint would squeeze even two of them.
    scroll->setMinimumHeight(std::min(300, list->sizeHint().height() + 2 * scroll->frameWidth()));
    scroll->setMaximumHeight(300);
    column->addWidget(scroll);
    if (m_review.requiresDataReview()) {
        m_data = new QCheckBox(QStringLiteral("I looked inside. Nothing here holds work or models I want to keep."), this);
        connect(m_data, &QCheckBox::toggled, this, &UninstallReviewView::refresh);
        column->addWidget(m_data);
    }
    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_move = new QPushButton(QStringLiteral("Move to Trash"), this);
    m_move->setObjectName(QStringLiteral("destructive"));
    for (QPushButton* button : {m_cancel, m_move}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_move);
    column->addLayout(buttons);
    // Escape rejects the dialog, which is Cancel.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_move, &QPushButton::clicked, this, [this] {
        if (m_controller.move(m_review, m_data && m_data->isChecked()))
            accept();
    });
    connect(this, &QDialog::rejected, &m_controller, &UninstallController::dismissReview);
    connect(&m_controller, &UninstallController::changed, this, &UninstallReviewView::refresh);
    refresh();
}

void UninstallReviewView::refresh() {
    m_move->setEnabled(m_controller.canReview() && (!m_review.requiresDataReview() || (m_data && m_data->isChecked())));
}

} // namespace talvorn
