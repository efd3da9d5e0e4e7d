/*
 * Stacks the mark, the name, the version and the button box in one centred column. The widgets
 * have the view as their parent, so Qt deletes them with it. The button and Escape both end in
 * closing the surrounding window.
 */
#include "TALVORN/shell/entry/scenes/AboutView.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/TalvornGlyph.h"
#include "TALVORN/shell/entry/CommandLine.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr int markSize = 48;
constexpr int inset = 24;
constexpr int nameFontPx = 20;

} // namespace

QString AboutView::versionLine() {
    return QStringLiteral("Version %1").arg(CommandLine::version());
}

AboutView::AboutView(QWidget* parent) : QWidget(parent) {
    auto* mark = new TalvornMark(this);
    mark->setFixedSize(markSize, markSize);
    auto* name = new QLabel(QStringLiteral("TALVORN"), this);
    name->setFont(KitFont::make(nameFontPx, QFont::Bold));
    auto* version = new QLabel(versionLine(), this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so a click arrives as rejected. window() is the
    // top-level widget that holds this view, or the view itself when it has no parent.
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { window()->close(); });
    // The window is a plain one, not a dialog, so Escape closes it only when told to, as it would a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { window()->close(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    layout->addWidget(name, 0, Qt::AlignHCenter);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    // Takes up the spare height, so the button stays at the bottom when the window grows.
    layout->addStretch(1);
    layout->addWidget(buttons);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
}

} // namespace talvorn
