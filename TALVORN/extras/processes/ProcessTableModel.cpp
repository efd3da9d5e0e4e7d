#include "TALVORN/extras/processes/ProcessTableModel.h"

#include "TALVORN/kit/ProcessTexts.h"
#include "TALVORN/kit/KitSymbols.h"

#include <QGuiApplication>
#include <QPalette>

namespace talvorn {

ProcessTableModel::ProcessTableModel(Icon icon, QObject* parent)
    : QAbstractTableModel(parent)
    , m_icon(std::move(icon)) {}

void ProcessTableModel::setRows(QList<ProcessMetric> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ProcessTableModel::iconsChanged() {
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, process), index(int(m_rows.size()) - 1, process), {Qt::DecorationRole});
}

int ProcessTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ProcessTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant ProcessTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ProcessMetric& row = m_rows[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case process:
            return row.name;
        case pid:
            return QString::number(row.id.pid);
        case cpu:
            return row.cpuText();
        case memory:
            return processMemoryText(row.footprint);
        case read:
            return processRateText(row.read);
        case write:
            return processRateText(row.write);
        default:
            return {};
        }
    case Qt::ToolTipRole:
        return column == process ? QVariant(row.name) : QVariant();
    case Qt::AccessibleTextRole:
        if (column == cpu)
            return row.cpu ? row.cpuText() : QStringLiteral("Unavailable; waiting for two samples");
        return data(index, Qt::DisplayRole);
    case Qt::DecorationRole:
        if (column != process)
            return {};
        if (m_icon)
            if (std::optional<QIcon> icon = m_icon(row.id); icon && !icon->isNull())
                return *icon;
        return QIcon(KitSymbols::pixmap(u"gearshape", 20, QGuiApplication::palette().color(QPalette::Text),
                                        qApp->devicePixelRatio()));
    case Qt::FontRole:
        // The five figures line up down their columns.
        return column == process ? QVariant() : QVariant(figureFont(QGuiApplication::font()));
    case Qt::TextAlignmentRole:
        return column == process ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                 : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ProcessTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titles[] = {"Process", "PID", "CPU", "Memory", "Disk Read", "Disk Write"};
    return section >= 0 && section < columnCount_ ? QString::fromLatin1(titles[section]) : QString();
}

} // namespace talvorn
