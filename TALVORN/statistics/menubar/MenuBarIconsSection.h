#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace talvorn {

class DSStatusStrip;
class KitPicker;
class MenuBarManager;
class V3OptionGroup;
class V3OptionRow;
class V3Section;

// The settings of icon hiding: the master switch, what it does in three steps and five options, each
// written through the manager, which saves and applies it. Where the desktop's tray cannot hide icons
// the section only says so, with its switch off and disabled, and leaves the stored choices alone.
// Main thread only.
class MenuBarIconsSection final : public QWidget {
    Q_OBJECT

public:
    static const QList<qint64>& delayChoices();

    explicit MenuBarIconsSection(MenuBarManager& manager, QWidget* parent = nullptr);

    V3Section* section() const { return m_section; }
    QAbstractButton* masterSwitch() const { return m_master; }
    // None where hiding cannot work.
    V3OptionGroup* options() const { return m_options; }
    V3OptionRow* row(const QString& title) const;
    KitPicker* delayPicker() const { return m_delay; }
    // None where hiding works.
    DSStatusStrip* unsupportedNotice() const { return m_notice; }

private:
    void buildOptions(QVBoxLayout* column);
    void refresh();

    QPointer<MenuBarManager> m_manager;
    V3Section* m_section = nullptr;
    QAbstractButton* m_master = nullptr;
    V3OptionGroup* m_options = nullptr;
    QList<V3OptionRow*> m_rows;
    KitPicker* m_delay = nullptr;
    DSStatusStrip* m_notice = nullptr;
};

} // namespace talvorn
