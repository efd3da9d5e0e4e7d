#pragma once

#include "TALVORN/kit/KitSystemColors.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <utility>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QObject;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace talvorn {

class ArchiveSelectableText;
class KitBorderedButton;
class KitText;

// The pieces the classic tool pages (pictures, PDFs, videos) are built of, so they read and look alike.
namespace ClassicToolPieces {

const QFont& headlineFont();
const QFont& calloutFont();
const QFont& captionFont();

KitText* text(const QString& value, const QFont& font = calloutFont(),
              const AdaptiveColor& color = KitSystemColors::label());
KitText* caption(const QString& value);
// A section's symbol and title on one line.
QWidget* titled(const QString& symbol, const QString& title);
// The centred symbol, title and sentence of an empty list.
QWidget* placeholder(const QString& symbol, const QString& title, const QString& description);
// A count with the locale's grouping.
QString grouped(qint64 value);
QPixmap pixmapOf(const QByteArray& png);
// "Phase · 3 of 10", or "Phase…" while the total is not known.
QString progressLine(const QString& phase, qint64 completed, qint64 total);
// The folder panel for a new output; `explanation` is its window title. Nothing when cancelled.
std::optional<QString> chooseOutputFolder(QWidget* parent, const QString& explanation);
// The panel for a tool's inputs: existing files matching `filter`, confirmed with `title`, with
// `explanation` as its window title. Empty when cancelled.
QStringList chooseFiles(QWidget* parent, const QString& title, const QString& filter, const QString& explanation);

// A disclosure's toggle, closed; its arrow points down while it is open.
QToolButton* disclosure(const QString& title);
// Opens or closes `toggle` and the part it discloses.
void openDisclosure(QToolButton* toggle, QWidget* part, bool open);
// What a page shows now, its texts and then its selectable texts, one a line.
QString shownText(const QWidget* page);
// Adds a disclosure to `on`: its toggle (returned in `toggle`, closed) and the part it opens below it,
// `lines` as captions `spacing` apart (the style's when below zero). The part is returned, hidden.
QWidget* addDisclosedNotes(QVBoxLayout* on, QToolButton*& toggle, const QString& title, const QStringList& lines,
                           int spacing);

// The search field over a page's list: every change becomes `query`, then `changed` runs.
QLineEdit* searchField(QWidget* page, const QString& placeholder, const QString& accessibleName, QString& query,
                       const std::function<void()>& changed);
// A page's list: read only, one row selected at a time, no row numbers; column `stretch` takes the room left.
QTableWidget* listTable(const QStringList& headers, int stretch, int minimumHeight);
// Keeps `selection` on the row the user selects, by the id each item holds, then runs `changed`; rows
// selected while `refreshing` (the page filling the table) are not the user's.
void followSelection(QWidget* page, QTableWidget* table, const bool& refreshing, std::optional<QUuid>& selection,
                     const std::function<void()>& changed);
// Selects `row`, or nothing when it is below zero.
void selectRow(QTableWidget* table, int row);
// A picture's place in the details, at least `width` × `height`, the picture centred in it.
QLabel* thumbnail(int width, int height);
// Adds the row over a tool's inputs to `on`: `choose` at its start, `clear` at its end.
void addInputsBar(QVBoxLayout* on, KitBorderedButton* choose, KitBorderedButton* clear);
// Adds the row that prepares a preview to `on`: `prepare` beside the preview's summary, which is
// returned. Ctrl+Return and Ctrl+Enter on `page` run `prepareByKey`.
KitText* addPrepareRow(QVBoxLayout* on, QWidget* page, KitBorderedButton* prepare, const std::function<void()>& prepareByKey);

// A page's bordered buttons, each named for screen readers by its title and found again by it.
class Buttons {
public:
    KitBorderedButton* make(const QString& title);
    KitBorderedButton* find(const QString& title) const;

private:
    QList<KitBorderedButton*> m_buttons;
};

// The last output's actions: `revealTitle`, which shows it in the file manager, "Copy Output Path",
// and the Shelf's button when `addToShelf` makes one.
QHBoxLayout* outputActions(Buttons& buttons, QObject* context, const QString& revealTitle,
                           const std::function<void()>& reveal, const std::function<void()>& copy,
                           const std::function<QWidget*()>& addToShelf);

// What a tool's frame shows of its controller.
struct FrameState {
    std::optional<QString> cleanupIssue;
    bool busy = false;
    bool cancelling = false;
    QString progress;
    QString item;
    // The tool's sentences in the order they stand, each hidden while it has no text.
    QList<std::pair<ArchiveSelectableText*, std::optional<QString>>> sentences;
    bool enabled = false;
};

// The frame a classic tool page stands in: the notice of output a job could not remove, the running
// job's line with its Cancel (Ctrl+. too), and the page shown while the tool is off and while it is on.
// The page builds each part where it stands in its own column, and shows them all with `show`.
struct Frame {
    QWidget* cleanup = nullptr;
    ArchiveSelectableText* cleanupPath = nullptr;
    QWidget* busyRow = nullptr;
    KitText* progress = nullptr;
    KitText* progressItem = nullptr;
    KitBorderedButton* cancel = nullptr;
    QWidget* off = nullptr;
    QWidget* on = nullptr;

    // The notice: `title`, `sentence`, the path the page made (`path`) and its button to dismiss it.
    // `spacing` below zero keeps the style's.
    QWidget* buildCleanup(const QString& title, const QString& sentence, ArchiveSelectableText* path,
                          KitBorderedButton* keep, int spacing);
    // The running job's line, after `spinner` when there is one: its phase, `cancelButton`, and the
    // current item below. Both the button and Ctrl+. on `page` run `cancelJob`.
    QWidget* buildBusy(QWidget* page, KitBorderedButton* cancelButton, const std::function<void()>& cancelJob,
                       QWidget* spinner = nullptr);
    // The placeholder of a tool that is off, with `enable` below it when the page can switch it on.
    QWidget* buildOff(const QString& symbol, const QString& title, const QString& description,
                      KitBorderedButton* enable, const std::function<void()>& enableModule);
    // The page while the tool is on, added to the page's `column` with the room left below it: a column
    // without margins, its parts 16 apart.
    QVBoxLayout* buildOn(QVBoxLayout* column);

    // Shows the notice, the running job (when `state.busy`; a Cancel already asked reads "Cancelling…"),
    // the sentences and the off or on page.
    void show(const FrameState& state) const;
};

// Where a classic tool's export goes: "Choose Destination…" with the folder chosen, the new name's
// field with the export button, the name's problem, the planned path and `note`. The page connects the
// two buttons and the field, and shows it all with `show`.
struct ExportGroup {
    QWidget* group = nullptr;
    KitBorderedButton* choose = nullptr;
    ArchiveSelectableText* destination = nullptr;
    QLineEdit* name = nullptr;
    KitBorderedButton* exportButton = nullptr;
    KitText* nameIssue = nullptr;
    KitText* planned = nullptr;

    // `nameTitle` names the field and stands in it while it is empty; `spacing` below zero keeps the style's.
    QWidget* build(Buttons& buttons, const QString& nameTitle, const QString& exportTitle, const QString& note, int spacing);
    // Shows the destination and new name of `controller`'s export (a tool controller with a destination,
    // an output name, a planned output path and whether it can export), `nameIssue` under the name, and
    // the whole group `enabled` or not. The field is set only when it holds another name, so typing
    // keeps its cursor.
    template <typename Controller>
    void show(const Controller& controller, const std::optional<QString>& nameIssue, bool enabled) const
    {
        showValues(controller.destination() ? std::optional<QString>(controller.destination()->path) : std::nullopt,
                   controller.outputName(), nameIssue, controller.plannedOutputPath(), controller.canExport(), enabled);
    }

private:
    void showValues(const std::optional<QString>& destinationPath, const QString& outputName,
                    const std::optional<QString>& issue, const std::optional<QString>& plannedPath, bool canExport,
                    bool enabled) const;
};

// Shows `label` with `text`, hidden while there is none.
void showSentence(ArchiveSelectableText* label, const std::optional<QString>& text);

} // namespace ClassicToolPieces

} // namespace talvorn
