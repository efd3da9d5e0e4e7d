/*
 * Offers the running applications and the current selection in one combo box, and takes a desktop
 * entry from a file dialog as another way to choose. Both ways end in setSelection, which stores
 * the target, redraws and emits selectionChanged if it differs. The combo box holds no data of its
 * own: its entries are the result of choices() after one placeholder, so whatever changes
 * m_applications or m_selection must call rebuild for the indexes to stay true. The running
 * applications are read on show and on request, never in the constructor.
 */
#include "TALVORN/power/ruleviews/KeepAwakeRuleApplicationPicker.h"

#include "TALVORN/power/keepawake/NaturalOrder.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

KeepAwakeRuleApplicationPicker::KeepAwakeRuleApplicationPicker(std::optional<KeepAwakeRuleApplication> selection,
                                                               RunningApplications runningApplications,
                                                               QWidget* parent)
    : QWidget(parent), m_selection(std::move(selection)), m_runningApplications(std::move(runningApplications)),
      m_picker(new QComboBox(this)), m_path(new QLabel(this)), m_messageLabel(new QLabel(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* form = new QFormLayout;
    form->addRow(tr("Application"), m_picker);
    m_picker->setAccessibleName(tr("Application"));
    column->addLayout(form);

    auto* buttons = new QHBoxLayout;
    auto* choose = new QPushButton(QIcon::fromTheme(QStringLiteral("folder")), tr("Choose Application…"), this);
    auto* refresh = new QPushButton(QIcon::fromTheme(QStringLiteral("view-refresh")), tr("Refresh Running Apps"), this);
    buttons->addWidget(choose);
    buttons->addWidget(refresh);
    buttons->addStretch();
    column->addLayout(buttons);

    QFont caption = m_path->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_path->setFont(caption);
    m_path->setForegroundRole(QPalette::PlaceholderText);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_path);

    column->addWidget(secondaryLabel(
        tr("Starts when this app runs, and ends when that instance quits. Reopening the app is a new occurrence. "
           "Moving the app requires choosing it again. Programs that open no window are not supported."),
        this));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_messageLabel);

    connect(choose, &QPushButton::clicked, this, &KeepAwakeRuleApplicationPicker::chooseApplication);
    connect(refresh, &QPushButton::clicked, this, &KeepAwakeRuleApplicationPicker::refreshRunningApplications);
    // Entry 0 is the placeholder and clears the target; entry 3 is list.at(2). choices() gives the
    // same order that rebuild used, because each change to its inputs is followed by a rebuild.
    // rebuild in turn cannot trigger this handler, as activated reports only the user's choices.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QList<KeepAwakeRuleApplication> list = choices();
        if (index <= 0)
            setSelection(std::nullopt);
        else if (index - 1 < list.size())
            setSelection(list.at(index - 1));
    });
    // Until the first show m_applications is empty, so the selection is the only application on
    // offer.
    rebuild();
}

QList<KeepAwakeRuleApplication> KeepAwakeRuleApplicationPicker::choices() const {
    QList<KeepAwakeRuleApplication> list = m_applications;
    if (m_selection) {
        // The running entry with the selection's id gives way to the selection itself. A target
        // that is not running is thus still listed, and rebuild finds it by comparing with
        // m_selection.
        const QString identity = m_selection->id();
        list.removeIf([&](const KeepAwakeRuleApplication& entry) { return entry.id() == identity; });
        list.append(*m_selection);
    }
    // The sort is stable, so applications that compare as equal keep the order they had before.
    std::stable_sort(list.begin(), list.end(), [](const auto& left, const auto& right) {
        return naturalorder::compare(left.name, right.name) < 0;
    });
    return list;
}

void KeepAwakeRuleApplicationPicker::refreshRunningApplications() {
    QList<KeepAwakeRuleApplication> unique;
    QSet<QString> seen;
    // An empty function would throw when called; without a source the list simply becomes empty.
    // The selection survives either way, since choices() adds it.
    if (m_runningApplications) {
        for (const KeepAwakeRuleApplication& entry : m_runningApplications()) {
            // The source already leaves out TALVORN itself; invalid entries are dropped here all the same
            // so a target the rule could never save is never offered.
            if (!entry.isValid() || seen.contains(entry.id()))
                continue;
            seen.insert(entry.id());
            unique.append(entry);
        }
    }
    m_applications = unique;
    rebuild();
}

void KeepAwakeRuleApplicationPicker::applyImport(const std::expected<QList<QUrl>, PanelFailure>& result) {
    // Cancelling changes nothing, and a message already shown stays. An empty list goes on to the
    // same message as an entry that gives no target, and in both cases the selection is kept.
    if (!result) {
        if (result.error() == PanelFailure::failed) {
            m_message = tr("The application could not be selected. Choose it again.");
            rebuild();
        }
        return;
    }
    std::optional<KeepAwakeRuleApplication> target;
    if (!result->isEmpty())
        target = KeepAwakeRuleApplication::fromBundle(result->first());
    if (!target) {
        m_message = tr("Choose a regular application other than TALVORN.");
        rebuild();
        return;
    }
    // Cleared first, because setSelection redraws the message label.
    m_message.reset();
    setSelection(target);
}

void KeepAwakeRuleApplicationPicker::setSelection(const std::optional<KeepAwakeRuleApplication>& selection) {
    // Compared before the assignment. The redraw happens even without a change, which puts the
    // combo box back in step, and the signal comes last so that a listener sees the finished
    // state.
    const bool changed = selection != m_selection;
    m_selection = selection;
    rebuild();
    if (changed)
        emit selectionChanged();
}

void KeepAwakeRuleApplicationPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshRunningApplications();
}

void KeepAwakeRuleApplicationPicker::chooseApplication() {
    // The file dialog runs its own event loop, so a second request can arrive while it is open;
    // the flag turns that one away.
    if (m_choosesApplication)
        return;
    m_choosesApplication = true;
    const QUrl chosen = QFileDialog::getOpenFileUrl(this, tr("Choose Application…"),
                                                    QUrl::fromLocalFile(QStringLiteral("/usr/share/applications")),
                                                    tr("Applications (*.desktop)"));
    m_choosesApplication = false;
    if (chosen.isEmpty())
        applyImport(std::unexpected(PanelFailure::cancelled));
    else
        applyImport(QList<QUrl>{chosen});
}

void KeepAwakeRuleApplicationPicker::rebuild() {
    const QList<KeepAwakeRuleApplication> list = choices();
    m_picker->clear();
    m_picker->addItem(tr("Choose an app"));
    // The placeholder moves each application one place down, and with no selection it stays
    // current.
    int current = 0;
    for (qsizetype index = 0; index < list.size(); ++index) {
        m_picker->addItem(list.at(index).name);
        if (m_selection && list.at(index) == *m_selection)
            current = int(index) + 1;
    }
    m_picker->setCurrentIndex(current);

    m_path->setVisible(m_selection.has_value());
    if (m_selection) {
        const QString path = m_selection->url.toLocalFile();
        // Eliding in the middle keeps the start of the path and the file name. The floor of 320
        // covers a picker that has no real width yet: at width 100 the limit is 640 pixels. The
        // tooltip holds the full path.
        m_path->setText(m_path->fontMetrics().elidedText(path, Qt::ElideMiddle, 2 * qMax(width(), 320)));
        m_path->setToolTip(path);
    }
    m_messageLabel->setVisible(m_message.has_value());
    m_messageLabel->setText(m_message.value_or(QString()));
}

} // namespace talvorn
