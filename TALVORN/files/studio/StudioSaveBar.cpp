/*
 * Lays out the controls for saving: a folder line, a name row with its error, an action row and a
 * status line. Typing and presses go out as signals, and the owner answers through the setters.
 * Busy state, save button and status are set separately, so an owner that starts a job has to
 * update each. Folder, name and messages live only in the widgets; `m_hidesName` is kept besides
 * because the error line depends on it.
 */
#include "TALVORN/files/studio/StudioSaveBar.h"

#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPanelPieces.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/V2Button.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

namespace talvorn {

StudioSaveBar::StudioSaveBar(QWidget* parent)
    : QWidget(parent)
{
    auto* column = flushColumn(this, 8);

    auto* where = new QHBoxLayout;
    where->setSpacing(8);
    m_folder = new KitText(QStringLiteral("Saves next to the originals"), KitFont::make(13, QFont::Normal),
                           KitSystemColors::label());
    m_folder->setMaxLines(1);
    m_chooseFolder = new KitBorderedButton(QStringLiteral("Choose Folder…"), KitBorderedButton::Size::small);
    where->addWidget(m_folder, 1);
    where->addWidget(m_chooseFolder);
    column->addLayout(where);

    m_nameRow = new QWidget;
    auto* nameColumn = flushColumn(m_nameRow, 4);
    auto* nameLine = new QHBoxLayout;
    m_nameLabel = new KitText(QString(), KitFont::make(13, QFont::Normal), KitSystemColors::secondaryLabel());
    m_name = new KitTextField(QString());
    m_name->setMaximumWidth(380);
    m_name->setMinimumWidth(220);
    nameLine->setSpacing(8);
    nameLine->addWidget(m_nameLabel);
    nameLine->addWidget(m_name, 1);
    nameLine->addStretch(0);
    nameColumn->addLayout(nameLine);
    m_nameError = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::red());
    m_nameError->hide();
    nameColumn->addWidget(m_nameError);
    column->addWidget(m_nameRow);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_save = new V2Button(QString(), QStringLiteral("square.and.arrow.down"), V2Button::Role::primary, studioAccentColor());
    m_busy = kitBusySpinner();
    m_busy->setFixedWidth(80);
    m_busy->hide();
    m_stop = new KitBorderedButton(QStringLiteral("Stop"), KitBorderedButton::Size::small);
    m_stop->hide();
    actions->addWidget(m_save);
    actions->addWidget(m_busy);
    actions->addWidget(m_stop);
    actions->addStretch(1);
    column->addLayout(actions);

    m_status = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_status->hide();
    column->addWidget(m_status);

    // `textEdited` fires for the user's typing and not for `setText`, so `setName` causes no
    // `nameEdited` in return.
    connect(m_name, &QLineEdit::textEdited, this, &StudioSaveBar::nameEdited);
    connect(m_chooseFolder, &QAbstractButton::clicked, this, &StudioSaveBar::chooseFolderRequested);
    connect(m_save, &QAbstractButton::clicked, this, &StudioSaveBar::saveRequested);
    connect(m_stop, &QAbstractButton::clicked, this, &StudioSaveBar::cancelRequested);
}

void StudioSaveBar::setFolder(const std::optional<QString>& folder)
{
    // The root, or a path that ends in a slash, has no file name, so the whole path is shown:
    // "/home/me/Out" gives "Out", "/" gives "/".
    m_folder->setText(folder ? QFileInfo(*folder).fileName().isEmpty() ? *folder : QFileInfo(*folder).fileName()
                             : QStringLiteral("Saves next to the originals"));
    m_folder->setToolTip(folder.value_or(QString()));
}

void StudioSaveBar::setName(const QString& name)
{
    // Writing equal text again would move the caret to the end while the user types.
    if (m_name->text() != name)
        m_name->setText(name);
}

void StudioSaveBar::setNameLabel(const QString& label)
{
    m_nameLabel->setText(label);
    m_name->setAccessibleName(label);
}

void StudioSaveBar::setNameError(const std::optional<QString>& error)
{
    m_nameError->setText(error.value_or(QString()));
    // An error that arrives while the name row is hidden is stored but not shown, and showing the
    // row later does not bring it up; call `setHidesName(false)` before setting the error.
    m_nameError->setVisible(error.has_value() && !m_hidesName);
}

void StudioSaveBar::setSaveTitle(const QString& title)
{
    if (m_save->text() == title)
        return;
    m_save->setText(title);
    // A new title can need another width, so the layout is told to ask for the button's size
    // again.
    m_save->updateGeometry();
    m_save->update();
}

void StudioSaveBar::setCanSave(bool canSave)
{
    m_save->setEnabled(canSave);
}

void StudioSaveBar::setBusy(bool busy, bool cancelable)
{
    // Touches only the spinner and Stop; the save button stays as `setCanSave` left it.
    m_busy->setVisible(busy);
    m_stop->setVisible(busy && cancelable);
}

void StudioSaveBar::setStatus(const std::optional<QString>& status)
{
    m_status->setText(status.value_or(QString()));
    m_status->setVisible(status.has_value());
}

void StudioSaveBar::setHidesName(bool hides)
{
    m_hidesName = hides;
    m_nameRow->setVisible(!hides);
}

QString StudioSaveBar::statusText() const
{
    // Visibility is asked relative to the bar, so a shown status counts even while the bar itself
    // is hidden.
    return m_status->isVisibleTo(this) ? m_status->text() : QString();
}

QString StudioSaveBar::folderText() const
{
    return m_folder->text();
}

QString StudioSaveBar::nameErrorText() const
{
    // Hiding the name row hides this child too, so no error is reported then.
    return m_nameError->isVisibleTo(this) ? m_nameError->text() : QString();
}

} // namespace talvorn
