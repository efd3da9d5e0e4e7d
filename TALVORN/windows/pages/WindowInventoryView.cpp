/*
 * Draws the model's visible windows as a list that is thrown away and built again on every change.
 * The model's signals and the search field both end in rebuild(), which reads the model afresh,
 * filters by the stored search and shows either rows or one placeholder. The Refresh button only
 * asks the model to read the windows; the view follows when the model signals. Rows act on windows
 * through the one host object they share.
 */
#include "TALVORN/windows/pages/WindowInventoryView.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/SearchText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/vocabulary/ModuleTint.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/windows/inventory/ManagedWindowRow.h"
#include "TALVORN/windows/pages/WindowModelHost.h"
#include "TALVORN/windows/pages/SplitIntoWords.h"
#include "TALVORN/windows/pages/WindowPageText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace talvorn {

// Builds the parts that stay for the view's lifetime; the list itself comes and goes inside
// m_listLayout. Widgets made here without a parent get one when their layout is installed on, or
// added to, a widget.
WindowInventoryView::WindowInventoryView(WindowManagementModel& model, TalvornModule module, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_module(module)
    , m_host(new WindowModelHost(model, this))
    , m_count(new QLabel)
    , m_refresh(new KitBorderedButton(QStringLiteral("Refresh Windows")))
    , m_searchField(new KitSearchField(QStringLiteral("Find a window or application"),
                                       QStringLiteral("Find a window or application")))
    , m_listLayout(new QVBoxLayout)
    , m_updated(WindowPageText::caption(QString())) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    m_count->setFont(KitFont::make(13, QFont::DemiBold));
    header->addWidget(m_count);
    header->addStretch(1);
    header->addWidget(m_refresh);
    column->addLayout(header);
    // Only the switcher module gets this note, as its own window list is wider than the one shown
    // here.
    if (m_module == TalvornModule::switcher)
        column->addWidget(WindowPageText::secondary(
            QStringLiteral("This list shows windows currently on screen. Open the switcher to use its full window "
                           "list and filters.")));
    column->addWidget(m_searchField);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_listLayout);
    column->addWidget(m_updated);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new TalvornSurface(QStringLiteral("On-Screen Windows"), QStringLiteral("macwindow.on.rectangle"),
                                        moduleTint(m_module), body));

    // Goes straight to the model, so nothing on screen changes until one of the signals below
    // arrives.
    connect(m_refresh, &QAbstractButton::clicked, &m_model, &WindowManagementModel::refreshVisibleWindows);
    connect(m_searchField, &KitSearchField::textEdited, this, &WindowInventoryView::setSearch);
    // These are the three things rebuild() reads from the model: windows, module state and refresh
    // time. A change of any one redraws everything, so no part can lag behind another.
    for (auto changed : std::initializer_list<WindowManagementModel::Signal>{&WindowManagementModel::visibleWindowsChanged, &WindowManagementModel::moduleStatesChanged,
                         &WindowManagementModel::lastWindowRefreshChanged})
        connect(&m_model, changed, this, &WindowInventoryView::rebuild);
    // Runs last, when m_listLayout already belongs to the body, so the first list gets its parent
    // as soon as it is added.
    rebuild();
}

WindowInventoryView::~WindowInventoryView() = default;

// Static and free of view state: the result depends on the two arguments alone. For example, the
// search "plan edit" finds a window titled "Draft plan" owned by "Editor", because each word is
// looked for separately and may match part of a longer one.
QList<WindowSnapshot> WindowInventoryView::filteredWindows(const QList<WindowSnapshot>& windows,
                                                           const QString& search) {
    QStringList words;
    // Search words and window text go through the same folding, otherwise a difference in case
    // alone would hide a match.
    for (QStringView word : splitIntoWords(search, std::numeric_limits<qint64>::max(), true))
        words.append(searchFolded(word.toString()));
    // Without words there is nothing to test, so the list is returned as it came.
    if (words.isEmpty())
        return windows;
    QList<WindowSnapshot> matching;
    for (const WindowSnapshot& window : windows) {
        // The space keeps the end of the owner name and the start of the title from joining into a
        // word that neither contains.
        const QString text = searchFolded(window.ownerName + QLatin1Char(' ') + window.title);
        if (std::all_of(words.cbegin(), words.cend(), [&text](const QString& word) { return text.contains(word); }))
            matching.append(window);
    }
    return matching;
}

// With 3 matches among 12 windows this gives "3 of 12 windows" while searching and "12 windows"
// otherwise, where `matching` is ignored.
QString WindowInventoryView::countText(qsizetype matching, qsizetype all, bool searching) {
    return searching ? QStringLiteral("%1 of %2 windows").arg(matching).arg(all)
                     : QStringLiteral("%1 windows").arg(all);
}

// Serves both typing in the field and callers that set the search from code.
void WindowInventoryView::setSearch(const QString& search) {
    if (search == m_search)
        return;
    // Stored before the field is written, so a call that came back from that write would find
    // equal text and stop above. Text the user typed is already in the field and is not set again,
    // which leaves the cursor alone.
    m_search = search;
    if (m_searchField->text() != search)
        m_searchField->setText(search);
    rebuild();
}

void WindowInventoryView::rebuild() {
    // Deletion waits for the event loop because a model signal may arrive while a row of the old
    // list is still handling a click. On the first call there is no list yet.
    if (m_list)
        m_list->deleteLater();
    // These pointers belong to the list being discarded and must not outlive it.
    m_rows.clear();
    m_placeholder.clear();
    const QList<WindowSnapshot>& all = m_model.visibleWindows();
    const QList<WindowSnapshot> matching = filteredWindows(all, m_search);
    const bool searching = !m_search.isEmpty();
    m_count->setText(countText(matching.size(), all.size(), searching));

    const std::optional<ModuleState> state = m_model.moduleState(m_module);
    // An unknown module state counts as off, and Refresh is then disabled too.
    const bool enabled = state && state->isEnabled;
    m_refresh->setEnabled(enabled);

    QWidget* list = nullptr;
    // The order decides which reason is shown: a module that is off comes before an empty list,
    // and an empty list before a search without matches. With no windows at all, a search
    // therefore still reads "No On-Screen Windows".
    if (!enabled) {
        m_placeholder = QStringLiteral("Window actions are off. Enable the module to refresh and use this list.");
        list = WindowPageText::secondary(m_placeholder);
    } else if (all.isEmpty()) {
        m_placeholder = QStringLiteral("No On-Screen Windows");
        list = new V2Empty(QStringLiteral("macwindow"),
                           m_placeholder + QStringLiteral("\nOpen a window in another app, then choose Refresh Windows."));
    } else if (matching.isEmpty()) {
        m_placeholder = QStringLiteral("No Results for “%1”").arg(m_search);
        list = new V2Empty(QStringLiteral("magnifyingglass"),
                           m_placeholder + QStringLiteral("\nCheck the spelling or try a new search."));
    } else {
        list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        const ManagedWindowRow::Module kind =
            m_module == TalvornModule::windows    ? ManagedWindowRow::Module::windows
            : m_module == TalvornModule::switcher ? ManagedWindowRow::Module::switcher
                                                  : ManagedWindowRow::Module::other;
        // The permission is read only when `enabled` is true, which also guarantees that `state`
        // holds a value.
        const ManagedWindowRow::ModuleAccess access{
            enabled, enabled && state->permission == ModulePermissionState::granted};
        for (const WindowSnapshot& window : matching) {
            auto* row = new ManagedWindowRow(*m_host, kind, access, window);
            rows->addWidget(row);
            m_rows.append(row);
        }
    }
    // Remembered so that the next rebuild can remove it, whether it holds rows or a placeholder.
    m_list = list;
    m_listLayout->addWidget(list);

    const std::optional<QDateTime>& refreshed = m_model.lastWindowRefresh();
    // Hidden until the model has a refresh time; the time is shown in the user's zone and short
    // local format.
    m_updated->setVisible(refreshed.has_value());
    if (refreshed)
        m_updated->setText(QStringLiteral("Updated ") +
                           QLocale().toString(refreshed->toLocalTime().time(), QLocale::ShortFormat));
}

} // namespace talvorn
