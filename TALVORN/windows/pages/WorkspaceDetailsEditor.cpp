/*
 * Writes each edit straight into the dialog's own copy of the workspace, so saving has nothing to
 * collect from the fields. The name and the two checkboxes change the copy through their signals;
 * refreshState then takes the Save button from the copy's validity and the message from the store.
 * The store gets the copy only in save, and the dialog closes as accepted only when the store
 * returns true.
 */
#include "TALVORN/windows/pages/WorkspaceDetailsEditor.h"

#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/windows/pages/WindowPageText.h"
#include "TALVORN/windows/workspaces/WindowWorkspaceStore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {

// The fields are filled from the copy before their signals are connected, so opening the sheet
// changes nothing in it.
WorkspaceDetailsEditor::WorkspaceDetailsEditor(WindowWorkspace workspace, WindowWorkspaceStore& store,
                                               QWidget* parent)
    : QDialog(parent), m_workspace(std::move(workspace)), m_store(store) {
    setObjectName(QStringLiteral("workspaceDetailsEditor"));
    setWindowTitle(QStringLiteral("Edit Workspace"));
    setFixedSize(560, 420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    column->addWidget(WindowPageText::title(QStringLiteral("Edit Workspace")));
    m_name = new QLineEdit(m_workspace.name);
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_name->setAccessibleName(QStringLiteral("Name"));
    column->addWidget(m_name);
    m_offer = new QCheckBox(QStringLiteral("Offer to restore when these displays reconnect"));
    // An absent answer is shown as off, which looks the same as a stored false.
    m_offer->setChecked(m_workspace.offerOnDisplayReconnect.value_or(false));
    column->addWidget(m_offer);
    m_launch = new QCheckBox(QStringLiteral("Open missing applications when restoring"));
    m_launch->setChecked(m_workspace.launchMissingApps);
    column->addWidget(m_launch);
    column->addWidget(WindowPageText::secondary(
        QStringLiteral("TALVORN opens each missing app once. It does not reopen documents or guess between windows "
                       "with the same title. Windows an app does not expose are reported as unavailable.")));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* lines = new QWidget;
    auto* lineColumn = new QVBoxLayout(lines);
    lineColumn->setSpacing(8);
    lineColumn->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    for (const WorkspaceWindow& window : m_workspace.windows) {
        auto* line = new QLabel(windowLine(window));
        // Titles come from other applications. Left to guess the format, the label could render a
        // title such as "<b>Notes</b>" as markup instead of showing its characters.
        line->setTextFormat(Qt::PlainText);
        lineColumn->addWidget(line);
    }
    scroll->setWidget(lines);
    column->addWidget(scroll, 1);

    m_message = WindowPageText::secondary(QString());
    column->addWidget(m_message);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    m_save = new QPushButton(QStringLiteral("Save"));
    m_save->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(m_save);
    column->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &WorkspaceDetailsEditor::save);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& name) {
        // The name is kept as typed, without trimming, and its validity is checked again at each
        // change.
        m_workspace.name = name;
        refreshState();
    });
    // Switching stores a definite answer; an offer never touched stays absent.
    connect(m_offer, &QCheckBox::toggled, this, [this](bool on) { m_workspace.offerOnDisplayReconnect = on; });
    connect(m_launch, &QCheckBox::toggled, this, [this](bool on) { m_workspace.launchMissingApps = on; });
    // The store is shared, so its message can change while this sheet is open.
    connect(&m_store, &WindowWorkspaceStore::messageChanged, this, &WorkspaceDetailsEditor::refreshState);
    refreshState();
}

QString WorkspaceDetailsEditor::windowLine(const WorkspaceWindow& window) {
    return window.appName + QStringLiteral(" · ") +
           (window.title.isEmpty() ? QStringLiteral("Untitled window") : window.title);
}

void WorkspaceDetailsEditor::refreshState() {
    m_save->setEnabled(m_workspace.isValid());
    KitAnnouncement::showMessage(*m_message, m_store.message());
}

// Does not test isValid itself but leaves the answer to the store. After a refusal the message is
// read directly, so showing it does not depend on messageChanged having been emitted.
void WorkspaceDetailsEditor::save() {
    if (m_store.save(m_workspace))
        accept();
    else
        refreshState();
}

} // namespace talvorn
