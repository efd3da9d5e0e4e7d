#include "TALVORN/kit/FolderPanel.h"

#include <QFileDialog>
#include <QPointer>

namespace talvorn {

namespace {

void setUp(QFileDialog& panel, const QString& acceptLabel) {
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    if (!acceptLabel.isEmpty())
        panel.setLabelText(QFileDialog::Accept, acceptLabel);
}

} // namespace

std::optional<QString> FolderPanel::choose(QWidget* parent) const {
    // On the heap: a view that goes while its panel is open (its page left from the tray or a global
    // shortcut) deletes the panel with its other children, which a panel on this stack would not survive.
    const QPointer<QFileDialog> panel = new QFileDialog(parent, m_title, m_start);
    setUp(*panel, m_acceptLabel);
    const int answer = panel->exec();
    if (!panel)
        return std::nullopt;
    const QStringList chosen = panel->selectedFiles();
    delete panel.data();
    if (answer != QDialog::Accepted || chosen.isEmpty())
        return std::nullopt;
    return chosen.constFirst();
}

void FolderPanel::open(QWidget* parent, std::function<void(const QString&)> chosen) const {
    auto* panel = new QFileDialog(parent, m_title, m_start);
    setUp(*panel, m_acceptLabel);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [chosen = std::move(chosen)](const QString& folder) {
        chosen(folder);
    });
    panel->open();
}

} // namespace talvorn
