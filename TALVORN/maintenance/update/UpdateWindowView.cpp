/*
 * Shows the update controller's current phase as a heading, text, progress bar and buttons, and
 * turns clicks and keys into calls on the controller. The icon and outer column are made once;
 * everything in the column is thrown away and built again on each phase change. A click therefore
 * does not alter the widgets itself: it calls the controller, whose phaseChanged signal leads back
 * to a rebuild. The default and cancel pointers set during a rebuild decide what Return and Escape
 * do. The controller is held by reference and must outlive the view.
 */
#include "TALVORN/maintenance/update/UpdateWindowView.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/maintenance/update/UpdateController.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

namespace talvorn {

namespace {

using Kind = UpdateController::Phase::Kind;

KitText* headingText(const QString& text) {
    auto* view = new KitText(text, KitFont::make(15, QFont::Bold), KitSystemColors::label());
    view->setHeading(true);
    return view;
}

KitText* bodyText(const QString& text) {
    return new KitText(text, KitFont::make(12, QFont::Normal), KitSystemColors::label());
}

KitText* noteText(const QString& text) {
    return new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
}

// The release notes may be linked only over https.
std::optional<QUrl> notesAddress(const UpdateController::Phase& phase) {
    if (!phase.release || !phase.release->notesUrl)
        return std::nullopt;
    const QUrl url(*phase.release->notesUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

UpdateWindowView::UpdateWindowView(UpdateController& updates, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_updates(updates)
    , m_actions(std::move(actions)) {
    setFixedSize(size);
    // Without a focus policy the view itself could not take the keyboard focus, and keyPressEvent
    // relies on key events arriving here.
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(16);
    auto* icon = new QLabel;
    icon->setPixmap(KitSymbols::pixmap(QStringLiteral("arrow.down.app"), 64,
                                       KitSystemColors::accent().light, devicePixelRatioF()));
    icon->setFixedSize(64, 64);
    row->addWidget(icon, 0, Qt::AlignTop);
    m_column = new QVBoxLayout;
    m_column->setSpacing(12);
    row->addLayout(m_column, 1);
    connect(&m_updates, &UpdateController::phaseChanged, this, &UpdateWindowView::rebuild);
    // The signal only reports later changes, so the phase that holds at construction is laid out
    // by hand. This needs m_column, which is why it comes last.
    rebuild();
}

// The row must already sit in the content's layout, so that the button becomes a child of
// m_content and is deleted with it. m_buttons only lists the buttons in the order they were added
// and does not own them.
QAbstractButton* UpdateWindowView::addButton(QLayout* row, const QString& title, std::function<void()> action) {
    auto* made = new KitBorderedButton(title);
    made->setObjectName(title);
    row->addWidget(made);
    connect(made, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    m_buttons.append(made);
    return made;
}

// Deleting m_content also deletes the heading, buttons, link and progress bar inside it, so the
// pointers to them have to be cleared at once. m_heading is not cleared here: each case assigns
// it, and a new case must do so too.
void UpdateWindowView::rebuild() {
    delete m_content;
    m_buttons.clear();
    m_default = m_cancel = m_notes = nullptr;
    m_progress = nullptr;
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_column->addWidget(m_content);

    const UpdateController::Phase& phase = m_updates.phase();
    const QString current = m_updates.currentVersion();
    // The click handlers run long after this function has returned. They copy this pointer and
    // must not capture the local `phase` reference; values they need from it, such as the notes
    // address, are copied as well.
    UpdateController* updates = &m_updates;
    const auto buttonRow = [column] {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        column->addLayout(row);
        return row;
    };
    switch (phase.kind) {
    // An idle controller gets the same layout as a finished check. There is no cancel button, so
    // Escape goes on to QWidget.
    case Kind::idle:
    case Kind::upToDate: {
        m_heading = headingText(QStringLiteral("You're up to date!"));
        column->addWidget(m_heading);
        column->addWidget(bodyText(QStringLiteral("TALVORN %1 is the newest version.").arg(current)));
        QHBoxLayout* row = buttonRow();
        row->addStretch();
        m_default = addButton(row, QStringLiteral("OK"), [updates] { updates->remindLater(); });
        break;
    }
    case Kind::checking:
        m_heading = headingText(QStringLiteral("Checking for updates…"));
        column->addWidget(m_heading);
        m_progress = new QProgressBar;
        // A range of 0 to 0 makes Qt show a busy indicator, since a check has no measurable
        // progress.
        m_progress->setRange(0, 0);
        column->addWidget(m_progress);
        break;
    case Kind::available: {
        // The release is optional in the phase; without one the texts show an empty version
        // instead of reading a missing value.
        const QString offered = phase.release ? phase.release->version : QString();
        m_heading = headingText(QStringLiteral("A new version of TALVORN is available!"));
        column->addWidget(m_heading);
        column->addWidget(bodyText(
            QStringLiteral("TALVORN %1 is available. You have %2. Install it now?").arg(offered, current)));
        if (const std::optional<QUrl> notes = notesAddress(phase)) {
            auto* link = new KitLinkButton(QStringLiteral("What's new in %1").arg(offered));
            link->setFont(KitFont::make(12, QFont::Normal));
            connect(link, &QAbstractButton::clicked, this, [this, url = *notes] {
                if (m_actions.openUrl)
                    m_actions.openUrl(url);
            });
            column->addWidget(link, 0, Qt::AlignLeft);
            // The link does not pass through addButton, so it is missing from buttonTitles() and
            // button() and can be reached only through notesLink().
            m_notes = link;
        }
        column->addWidget(noteText(
            QStringLiteral("TALVORN quits, installs the update and opens again. Your settings stay as they are.")));
        column->addSpacing(8);
        QHBoxLayout* row = buttonRow();
        // This button becomes neither default nor cancel, so neither Return nor Escape can skip a
        // version by accident.
        addButton(row, QStringLiteral("Skip This Version"), [updates] { updates->skipThisVersion(); });
        row->addStretch();
        m_cancel = addButton(row, QStringLiteral("Remind Me Later"), [updates] { updates->remindLater(); });
        m_default = addButton(row, QStringLiteral("Install Update"), [updates] { updates->install(); });
        break;
    }
    case Kind::downloading: {
        m_heading = headingText(QStringLiteral("Downloading TALVORN…"));
        column->addWidget(m_heading);
        m_progress = new QProgressBar;
        m_progress->setRange(0, 1000);
        // A thousand steps move more smoothly than whole percents. The cast truncates: a fraction
        // of 0.4567 becomes 456.
        m_progress->setValue(int(phase.fraction * 1000));
        m_progress->setTextVisible(false);
        column->addWidget(m_progress);
        QHBoxLayout* row = buttonRow();
        row->addStretch();
        // Only cancel is set while downloading: Escape stops the download, and Return has nothing
        // to press.
        m_cancel = addButton(row, QStringLiteral("Cancel"), [updates] { updates->cancelDownload(); });
        break;
    }
    case Kind::verifying:
        m_heading = headingText(QStringLiteral("Checking the update…"));
        column->addWidget(m_heading);
        m_progress = new QProgressBar;
        m_progress->setRange(0, 0);
        column->addWidget(m_progress);
        column->addWidget(noteText(QStringLiteral("TALVORN checks the download's signatures before it installs anything.")));
        break;
    // No button is offered from here on, so both keys fall through to QWidget.
    case Kind::ready:
        m_heading = headingText(QStringLiteral("Installing…"));
        column->addWidget(m_heading);
        column->addWidget(bodyText(QStringLiteral("TALVORN quits now and opens again in a moment.")));
        break;
    case Kind::failed: {
        m_heading = headingText(phase.duringCheck ? QStringLiteral("TALVORN couldn't check for updates")
                                                  : QStringLiteral("The update didn't install"));
        column->addWidget(m_heading);
        column->addWidget(bodyText(phase.message));
        // The download on a row of its own: beside Close and the move offer, the window's fixed width
        // cut every title short.
        QHBoxLayout* download = buttonRow();
        addButton(download, QStringLiteral("Download from talvorn.app"), [this, updates] {
            if (m_actions.openUrl)
                m_actions.openUrl(QUrl(downloadPage));
            updates->dismiss();
        });
        download->addStretch();
        QHBoxLayout* row = buttonRow();
        row->addStretch();
        QAbstractButton* close = addButton(row, QStringLiteral("Close"), [updates] { updates->remindLater(); });
        const std::optional<UpdateFailure> problem = m_updates.locationProblem();
        // The move is offered only when the controller reports a problem with the location and the
        // owner supplied a callback. Return then starts the move and Escape closes; otherwise
        // Close is the default and Escape has no button.
        const bool notInPlace = problem && m_actions.offerMove;
        if (notInPlace) {
            const QString title = problem->kind == UpdateFailure::Kind::translocated ? QStringLiteral("Fix and Reopen…")
                                                                                     : QStringLiteral("Move to ~/Applications…");
            m_default = addButton(row, title, [this, updates] {
                // The failure is dismissed before the move is offered, so the controller has
                // already left it when the callback runs.
                updates->dismiss();
                m_actions.offerMove();
            });
            m_cancel = close;
        } else {
            m_default = close;
        }
        break;
    }
    }
    // Takes up the spare height, so that short phases stay at the top of the fixed-size window.
    column->addStretch();
}

QString UpdateWindowView::heading() const {
    return m_heading ? m_heading->text() : QString();
}

QStringList UpdateWindowView::buttonTitles() const {
    QStringList titles;
    for (QAbstractButton* button : m_buttons)
        titles.append(button->text());
    return titles;
}

// Compares the visible text exactly and gives null when the current phase has no such button. The
// pointer is valid only until the next rebuild.
QAbstractButton* UpdateWindowView::button(const QString& title) const {
    for (QAbstractButton* button : m_buttons) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// Handles the main Return key and the keypad's Enter alike. A key whose button the phase lacks is
// passed on, not swallowed.
void UpdateWindowView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_default) {
        m_default->click();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_cancel) {
        m_cancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace talvorn
