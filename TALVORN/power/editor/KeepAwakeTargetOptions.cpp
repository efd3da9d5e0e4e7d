/*
 * Lets the user pick what a conditional session follows, a running app or a file, and how long it
 * may last at most, writing each choice straight into the host's draft. The draft's kind decides
 * which half is drawn. Choosing an app or a file changes the draft, emits draftChanged and then
 * redraws the controls from it; the pickers for inactivity and hours stop after the signal. The
 * list of apps is a copy that refreshApplications renews, and the selected app is matched against
 * it by id.
 */
#include "TALVORN/power/editor/KeepAwakeTargetOptions.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QStandardPaths>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QVBoxLayout>

namespace talvorn {
namespace {

// Descends into nested layouts, because the rows are layouts of their own: deleting a row alone
// would leave its labels and buttons on the widget.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        else if (item->layout())
            clear(item->layout());
        delete item;
    }
}

KitText* note(const QString& text) {
    auto* label = new KitText(text, V3Palette::detail(), KitSystemColors::secondaryLabel());
    label->setMaxLines(0);
    return label;
}

} // namespace

// Keeps a reference to the draft, which has to outlive this widget. The first redraw comes through
// refreshApplications, so the layout must be set before that call.
KeepAwakeTargetOptions::KeepAwakeTargetOptions(KeepAwakeSessionDraft& draft,
                                               std::function<QList<AwakeApplication>()> applications, QWidget* parent)
    : QWidget(parent), m_draft(draft), m_readApplications(std::move(applications)) {
    // Decided once from the kind at construction. The editor makes new options when the kind
    // changes, so this does not go stale there.
    setAcceptDrops(m_draft.lengthChoice != KeepAwakeSessionKind::application);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    refreshApplications();
}

// Gives "1 Hour" for 1 and the plural for other numbers, such as "4 Hours".
QString KeepAwakeTargetOptions::hoursTitle(int hours) {
    return QStringLiteral("%1 %2").arg(hours).arg(hours == 1 ? QStringLiteral("Hour") : QStringLiteral("Hours"));
}

void KeepAwakeTargetOptions::refreshApplications() {
    // Without a reader the list is empty, which also clears an app selected before.
    QList<AwakeApplication> applications = m_readApplications ? m_readApplications() : QList<AwakeApplication>{};
    // Reports come with every change of the frontmost window too: an unchanged list leaves the picker,
    // and a menu open on it, alone.
    if (m_built && applications == m_applications)
        return;
    // Without this flag a first list that is empty would equal the still empty member, and the
    // widget would never draw its controls, the file step's included.
    m_built = true;
    m_applications = std::move(applications);
    // The selected app is replaced by its entry in the new list, so a changed name comes along.
    // When its id is no longer there the selection is cleared, and the draft's validationMessage
    // asks for an app again.
    if (m_draft.selectedApplication) {
        const auto still = std::find_if(m_applications.begin(), m_applications.end(), [this](const AwakeApplication& app) {
            return app.id == m_draft.selectedApplication->id;
        });
        if (still != m_applications.end())
            m_draft.selectedApplication = *still;
        else
            m_draft.selectedApplication.reset();
        emit draftChanged();
    }
    rebuild();
}

bool KeepAwakeTargetOptions::acceptDroppedFiles(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    // Takes exactly one file with a local path. Two files or a web link are refused, and the draft
    // and any error on show stay as they were.
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return false;
    m_draft.selectedFile = urls.first();
    // A file that was accepted settles an earlier failure, so its message goes with the redraw.
    m_fileError.reset();
    emit draftChanged();
    rebuild();
    return true;
}

void KeepAwakeTargetOptions::finishFileImport(ImportResult result, const std::optional<QUrl>& file) {
    // Cancelling changes nothing: the file chosen before stays selected, and so does an earlier
    // error message.
    if (result == ImportResult::cancelled)
        return;
    if (result == ImportResult::failed) {
        // The file selected before is kept. No draftChanged here, as the draft is unchanged; the
        // editor would also answer it by making new options, and the message, held only in this
        // widget, would be lost.
        m_fileError = QStringLiteral("The file could not be selected. Choose it again.");
    } else {
        m_draft.selectedFile = file;
        m_fileError.reset();
        emit draftChanged();
    }
    rebuild();
}

void KeepAwakeTargetOptions::chooseFile() {
    // Downloads are what these sessions follow: start where they land, not in the program's folder.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Blocks until the dialog is closed and returns an empty URL when the user cancels, which is
    // how the next line tells the two outcomes apart.
    const QUrl chosen = QFileDialog::getOpenFileUrl(this, QStringLiteral("Choose File"), QUrl::fromLocalFile(downloads));
    finishFileImport(chosen.isEmpty() ? ImportResult::cancelled : ImportResult::chosen, chosen);
}

void KeepAwakeTargetOptions::dragEnterEvent(QDragEnterEvent* event) {
    // Only a first filter on the kind of data. The number of files and whether they are local is
    // checked on the drop, which can still refuse.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void KeepAwakeTargetOptions::dropEvent(QDropEvent* event) {
    if (acceptDroppedFiles(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void KeepAwakeTargetOptions::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    clear(column);
    if (m_draft.lengthChoice == KeepAwakeSessionKind::application) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new KitText(QStringLiteral("Application"), V3Palette::body(), KitSystemColors::label()));
        // The prompt is entry 0, so the app at position 0 of the list is entry 1. A draft without
        // an app, or with one not in the list, shows the prompt.
        QStringList names{QStringLiteral("Choose a running app")};
        int current = 0;
        for (int index = 0; index < m_applications.size(); ++index) {
            names.append(m_applications[index].name);
            if (m_draft.selectedApplication && m_draft.selectedApplication->id == m_applications[index].id)
                current = index + 1;
        }
        auto* picker = new KitPicker(names);
        picker->setObjectName(QStringLiteral("applicationPicker"));
        picker->setCurrentIndex(current);
        connect(picker, &KitPicker::activated, this, [this](int index) {
            // Reads m_applications at the time of the choice. That matches the entries on show
            // because each new list is followed by a redraw; the prompt clears the selection.
            m_draft.selectedApplication =
                index > 0 ? std::optional(m_applications.value(index - 1)) : std::optional<AwakeApplication>();
            emit draftChanged();
            rebuild();
        });
        row->addWidget(picker, 1);
        auto* refresh = new KitBorderedButton(QStringLiteral("Refresh"));
        connect(refresh, &QAbstractButton::clicked, this, &KeepAwakeTargetOptions::refreshApplications);
        row->addWidget(refresh);
        column->addLayout(row);
        if (m_draft.selectedApplication)
            column->addWidget(new KitText(m_draft.selectedApplication->name, V3Palette::emphasis(), KitSystemColors::label()));
        column->addWidget(note(QStringLiteral("Your computer stays awake until you quit the app.")));
    } else {
        auto* row = new QHBoxLayout;
        // The row shows just the file's name to stay short; the full path is in the tooltip.
        const QString fileName = m_draft.selectedFile ? QFileInfo(m_draft.selectedFile->toLocalFile()).fileName()
                                                      : QStringLiteral("Choose or drop a file");
        auto* label = new KitText(fileName, V3Palette::body(), KitSystemColors::label());
        label->setObjectName(QStringLiteral("fileLabel"));
        label->setMaxLines(2);
        label->setToolTip(m_draft.selectedFile ? m_draft.selectedFile->toLocalFile()
                                               : QStringLiteral("Drop one file from a local disk."));
        row->addWidget(label, 1);
        auto* choose = new KitBorderedButton(QStringLiteral("Choose File\u2026"));
        connect(choose, &QAbstractButton::clicked, this, &KeepAwakeTargetOptions::chooseFile);
        row->addWidget(choose);
        column->addLayout(row);
        auto* inactivityRow = new QHBoxLayout;
        inactivityRow->addWidget(
            new KitText(QStringLiteral("End after no file changes for"), V3Palette::body(), KitSystemColors::label()));
        // Titles and inactivityChoices belong together by position, so a change to one needs the
        // same change to the other and to the loop's bound.
        const QStringList titles{"30 Seconds", "1 Minute", "2 Minutes", "5 Minutes", "10 Minutes"};
        auto* inactivity = new KitPicker(titles);
        for (int index = 0; index < 5; ++index) {
            // An exact comparison of doubles works here because the picker stores values taken
            // from the same array of choices.
            if (double(inactivityChoices[index]) == m_draft.inactivity)
                inactivity->setCurrentIndex(index);
        }
        // Nothing else in this widget depends on the value, so there is no redraw here. The draft
        // sends it along only for a file session.
        connect(inactivity, &KitPicker::activated, this, [this](int index) {
            m_draft.inactivity = inactivityChoices[index];
            emit draftChanged();
        });
        inactivityRow->addWidget(inactivity);
        inactivityRow->addStretch();
        column->addLayout(inactivityRow);
        column->addWidget(note(QStringLiteral(
            "Watches size and modification changes only. Paused downloads can also stop changing; inactivity does "
            "not prove completion. Moving, replacing or removing the file ends the session.")));
        if (m_fileError)
            column->addWidget(note(*m_fileError));
    }
    // Shared by both halves, since app and file sessions alike are started with this cap.
    auto* hoursRow = new QHBoxLayout;
    hoursRow->addWidget(new KitText(QStringLiteral("Maximum session length"), V3Palette::body(), KitSystemColors::label()));
    QStringList hourTitles;
    for (const int hours : hourChoices)
        hourTitles.append(hoursTitle(hours));
    auto* hours = new KitPicker(hourTitles);
    // The bound is the number of hourChoices and has to change with it, or choices are missed or
    // read past the end.
    for (int index = 0; index < 6; ++index) {
        if (hourChoices[index] == m_draft.maximumHours)
            hours->setCurrentIndex(index);
    }
    connect(hours, &KitPicker::activated, this, [this](int index) {
        m_draft.maximumHours = hourChoices[index];
        emit draftChanged();
    });
    hoursRow->addWidget(hours);
    hoursRow->addStretch();
    column->addLayout(hoursRow);
}

} // namespace talvorn
