#include "TALVORN/kit/FolderPanel.h"

#include <QFileDialog>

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
    QFileDialog panel(parent, m_title, m_start);
    setUp(panel, m_acceptLabel);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().constFirst();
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
