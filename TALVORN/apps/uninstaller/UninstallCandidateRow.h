#pragma once

#include "TALVORN/apps/uninstaller/UninstallCandidate.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QAbstractButton;

namespace talvorn {

class KitText;

// One location the scan found: the checkbox that chooses it, its category, name and path, why it
// belongs to the app, its warnings, its size and Show in File Manager. Dimmed when it cannot be chosen.
class UninstallCandidateRow final : public QWidget {
    Q_OBJECT

public:
    UninstallCandidateRow(const UninstallCandidate& item, bool selected, bool busy, std::function<void(bool)> set,
                          std::function<void()> reveal, QWidget* parent = nullptr);

    QCheckBox* checkbox() const { return m_check; }
    QAbstractButton* revealButton() const { return m_reveal; }
    // Every text the row shows, top to bottom.
    QStringList texts() const;
    qreal rowOpacity() const { return m_item.isSelectable() ? 1.0 : 0.7; }

    static QString abbreviated(const QString& path);
    static QString leftAloneText();

private:
    UninstallCandidate m_item;
    QCheckBox* m_check = nullptr;
    QAbstractButton* m_reveal = nullptr;
    QList<KitText*> m_texts;
};

} // namespace talvorn
