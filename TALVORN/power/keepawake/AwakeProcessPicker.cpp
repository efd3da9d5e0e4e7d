/*
 * Lets the user pick one running process from a list that is read in the background. Showing the
 * widget or pressing Refresh starts a load on a single-thread pool; a watcher brings the result
 * back to the main thread, where the list, the selection and the message are updated and the combo
 * box is rebuilt. A shared atomic generation ties this together: raising it tells the running read
 * to stop and makes its late result be ignored. Searching only filters what is already loaded.
 */
#include "TALVORN/power/keepawake/AwakeProcessPicker.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/power/keepawake/AwakeProcessReader.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <mutex>

namespace talvorn {
namespace {

// Case- and accent-insensitive form for "contains": decomposed, marks dropped, case folded.
QString folded(const QString& text) {
    // Compatibility decomposition splits an accented letter into its base and a mark, so "É"
    // becomes "E" plus an accent, loses the accent and folds to "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining &&
            c.category() != QChar::Mark_Enclosing)
            result.append(c);
    }
    return result.toCaseFolded();
}

} // namespace

AwakeProcessPicker::AwakeProcessPicker(std::shared_ptr<const platform::UserProcesses> processes,
                                       std::optional<AwakeProcess> selection, QWidget* parent)
    : QWidget(parent)
    , m_reader(std::make_shared<AwakeProcessReader>(std::move(processes)))
    , m_selection(std::move(selection))
    , m_generation(std::make_shared<std::atomic<quint64>>(0))
    , m_search(new KitSearchField(QStringLiteral("Find a process"), QStringLiteral("Find a process by name or PID")))
    , m_refresh(new QToolButton)
    , m_picker(new QComboBox)
    , m_progress(new QProgressBar)
    , m_messageLabel(new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel())) {
    // One reader at a time, in the order asked.
    m_executor.setMaxThreadCount(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* row = new QHBoxLayout;
    row->addWidget(m_search, 1);
    m_refresh->setText(QStringLiteral("Refresh"));
    m_refresh->setIcon(QIcon(KitSymbols::pixmap(u"arrow.clockwise", 13, palette().color(QPalette::ButtonText),
                                                devicePixelRatioF())));
    m_refresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_refresh, &QToolButton::clicked, this, &AwakeProcessPicker::refresh);
    row->addWidget(m_refresh);
    column->addLayout(row);
    connect(m_search, &KitSearchField::textEdited, this, [this] { fillPicker(); });

    m_picker->setAccessibleName(QStringLiteral("Process"));
    // The activated signal comes from user choices only, so the clearing and index changes in
    // fillPicker() do not alter the selection.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QVariant pid = m_picker->itemData(index);
        // The first entry carries no pid, so choosing it clears the selection.
        if (!pid.isValid()) {
            setSelection(std::nullopt);
            return;
        }
        for (const AwakeProcess& process : std::as_const(m_processes)) {
            if (process.id.pid == pid.toInt())
                setSelection(process);
        }
    });
    column->addWidget(m_picker);

    // An empty range makes the bar a busy indicator, as the length of a load is not known.
    m_progress->setRange(0, 0);
    m_progress->setMaximumHeight(6);
    m_progress->setTextVisible(false);
    m_progress->hide();
    column->addWidget(m_progress);

    // An empty list is no failure: it reads in the secondary colour, as the picker's other notes do.
    m_messageLabel->setMaxLines(0);
    m_messageLabel->hide();
    column->addWidget(m_messageLabel);

    auto* caption = new QLabel(QStringLiteral(
        "Watches this exact process, not all processes with the same name. Ends on exit, cancellation or the time "
        "limit. Child processes and successful task completion are not implied."));
    caption->setFont(KitFont::make(11, QFont::Normal));
    caption->setForegroundRole(QPalette::PlaceholderText);
    caption->setWordWrap(true);
    column->addWidget(caption);
    fillPicker();
}

AwakeProcessPicker::~AwakeProcessPicker() {
    // The generation is raised first so that a running read can see it is cancelled; otherwise the
    // wait below would last for the whole read. Waiting also ensures that no job still runs on the
    // pool when the members go.
    ++*m_generation;
    m_executor.clear();
    m_executor.waitForDone();
}

QString AwakeProcessPicker::query() const {
    return m_search->text();
}

void AwakeProcessPicker::setQuery(const QString& query) {
    m_search->setText(query);
    fillPicker();
}

QList<AwakeProcess> AwakeProcessPicker::shown(const QList<AwakeProcess>& processes, const QString& query,
                                              const std::optional<AwakeProcess>& selection) {
    if (query.isEmpty())
        return processes;
    const QString needle = folded(query);
    QList<AwakeProcess> result;
    for (const AwakeProcess& process : processes) {
        // The pid is matched as decimal text, so "12" finds both 412 and 1200. The selected
        // process stays listed whatever the query, which keeps the combo box able to show it.
        if (folded(process.name).contains(needle) || QString::number(process.id.pid).contains(query) ||
            (selection && selection->id == process.id))
            result.append(process);
    }
    return result;
}

QString AwakeProcessPicker::label(const AwakeProcess& process) {
    return process.name + QStringLiteral(" · PID ") + QString::number(process.id.pid);
}

void AwakeProcessPicker::refresh() {
    // Raising the generation cancels the load before this one. With one thread in the pool, the
    // new read starts only after the old one has returned.
    const quint64 generation = ++*m_generation;
    m_loading = true;
    m_refresh->setEnabled(false);
    m_progress->show();
    auto* watcher = new QFutureWatcher<std::optional<QList<AwakeProcess>>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        loaded(generation, watcher->result());
    });
    // The job captures the reader and the counter by shared pointer and not the widget, so nothing
    // of the widget is touched off the main thread.
    watcher->setFuture(QtConcurrent::run(&m_executor, [reader = m_reader, current = m_generation, generation] {
        return reader->runningProcesses([current, generation] { return current->load() != generation; });
    }));
}

void AwakeProcessPicker::loaded(quint64 generation, const std::optional<QList<AwakeProcess>>& processes) {
    // A superseded load changes nothing, not even the loading state of the one that replaced it.
    if (generation != m_generation->load())
        return;
    // A load that gives no list leaves the previous processes, selection and message in place;
    // only the loading state ends.
    if (processes) {
        m_processes = *processes;
        // The selection is looked up again by its full id. If pid 500 was chosen with start ticks
        // 100 and the new list has pid 500 with start ticks 900, that is another process and the
        // selection is cleared.
        if (m_selection) {
            std::optional<AwakeProcess> current;
            for (const AwakeProcess& process : std::as_const(m_processes)) {
                if (process.id == m_selection->id)
                    current = process;
            }
            setSelection(current);
        }
        m_message = m_processes.isEmpty() ? std::optional(QStringLiteral("No accessible processes were found."))
                                          : std::nullopt;
    }
    m_loading = false;
    m_refresh->setEnabled(true);
    m_progress->hide();
    m_messageLabel->setText(m_message.value_or(QString()));
    m_messageLabel->setVisible(m_message.has_value());
    // Rebuilt last, so the entries and the current index reflect the new list and the selection
    // just settled.
    fillPicker();
}

void AwakeProcessPicker::choose(const std::optional<AwakeProcess>& process) {
    setSelection(process);
    fillPicker();
}

void AwakeProcessPicker::setSelection(const std::optional<AwakeProcess>& selection) {
    // The comparison covers the name as well as the id, so a process that changed its name since
    // the last load is announced again. An unchanged selection emits nothing.
    if (m_selection == selection)
        return;
    m_selection = selection;
    emit selectionChanged(m_selection);
}

void AwakeProcessPicker::fillPicker() {
    m_picker->clear();
    m_picker->addItem(QStringLiteral("Choose a running process"));
    // Index 0 is the prompt, which stays current when nothing is selected or the selected process
    // is not in the loaded list.
    int current = 0;
    for (const AwakeProcess& process : shown(m_processes, query(), m_selection)) {
        m_picker->addItem(label(process), process.id.pid);
        if (m_selection && m_selection->id == process.id)
            current = m_picker->count() - 1;
    }
    m_picker->setCurrentIndex(current);
}

void AwakeProcessPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing reads the processes afresh, since hiding cancelled any load and the kept list
    // may be out of date.
    refresh();
}

void AwakeProcessPicker::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the view cancels the load; what was loaded stays.
    ++*m_generation;
    // The cancelled load returns early from loaded(), so the loading state has to be reset here or
    // Refresh would stay disabled.
    m_loading = false;
    m_refresh->setEnabled(true);
    m_progress->hide();
}

} // namespace talvorn
