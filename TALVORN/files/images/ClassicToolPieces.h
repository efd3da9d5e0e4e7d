#pragma once

#include "TALVORN/kit/KitSystemColors.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QToolButton;
class QVBoxLayout;
class QWidget;

namespace talvorn {

class ArchiveSelectableText;
class KitBorderedButton;
class KitText;

// The pieces the classic tool pages (pictures, PDFs) are built of, so both read and look alike.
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

// A disclosure's toggle, closed; its arrow points down while it is open.
QToolButton* disclosure(const QString& title);
// Opens or closes `toggle` and the part it discloses.
void openDisclosure(QToolButton* toggle, QWidget* part, bool open);
// What a page shows now, its texts and then its selectable texts, one a line.
QString shownText(const QWidget* page);

// A page's bordered buttons, each named for screen readers by its title and found again by it.
class Buttons {
public:
    KitBorderedButton* make(const QString& title);
    KitBorderedButton* find(const QString& title) const;

private:
    QList<KitBorderedButton*> m_buttons;
};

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
    // The page while the tool is on: a column without margins, its parts 16 apart.
    QVBoxLayout* buildOn();

    // Shows the notice, the running job (when `state.busy`; a Cancel already asked reads "Cancelling…"),
    // the sentences and the off or on page.
    void show(const FrameState& state) const;
};

// Shows `label` with `text`, hidden while there is none.
void showSentence(ArchiveSelectableText* label, const std::optional<QString>& text);

} // namespace ClassicToolPieces

} // namespace talvorn
