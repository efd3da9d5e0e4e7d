#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace talvorn {

// A titled group whose content opens and closes under its title, collapsed unless told otherwise. The
// owner keeps whether it is open across redraws; the group reports each change of the user's.
class ChargeDisclosure final : public QWidget {
    Q_OBJECT

public:
    ChargeDisclosure(const QString& title, bool expanded, QWidget* parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    QVBoxLayout* contentLayout() const { return m_layout; }
    QToolButton* header() const { return m_header; }

signals:
    void expandedChanged(bool expanded);

private:
    QToolButton* m_header;
    QWidget* m_body;
    QVBoxLayout* m_layout;
};

} // namespace talvorn
