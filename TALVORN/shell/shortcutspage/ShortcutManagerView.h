#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace talvorn {

class AppModel;
class DSStatusStrip;
class KitSegmentedControl;
class KitText;
class ShortcutManagerModel;
class ShortcutRowSource;
class ShortcutRowView;
class KitSearchField;
class V2Button;
class V2Empty;
class V3OptionGroup;

// The Shortcuts page: every global shortcut of the application, searchable and filterable, grouped by
// the feature that owns it, each with a recorder and a reset button; a summary, an error banner, a
// note about other window utilities, and buttons to check the shortcuts again and to restore the
// window defaults. It is the content column of the settings window's Shortcuts tab, whose page
// container scrolls it. Everything it shows and does comes from its ShortcutManagerModel. Main thread
// only.
class ShortcutManagerView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnSpacing = 24;
    static constexpr int maximumColumnWidth = 760;

    // `model` must outlive the page. The owners listed are ShortcutManagerModel::standardSources unless
    // given.
    explicit ShortcutManagerView(AppModel& model, QWidget* parent = nullptr);
    ShortcutManagerView(AppModel& model, std::vector<std::unique_ptr<ShortcutRowSource>> sources,
                        QWidget* parent = nullptr);
    ~ShortcutManagerView() override;

    ShortcutManagerModel& pageModel() const { return *m_pageModel; }

    // Its parts, for the settings window and for tests.
    KitSearchField* searchField() const { return m_searchField; }
    KitSegmentedControl* filterControl() const { return m_filterControl; }
    KitText* summaryText() const { return m_summary; }
    // The banner while an error message is shown; null otherwise.
    DSStatusStrip* errorBanner() const { return m_errorBanner; }
    V2Empty* emptyState() const { return m_emptyState; }
    const std::vector<V3OptionGroup*>& groups() const { return m_groups; }
    const std::vector<ShortcutRowView*>& rows() const { return m_rowViews; }
    QWidget* utilitiesNote() const { return m_utilitiesNote; }
    KitText* utilitiesText() const { return m_utilitiesText; }
    V2Button* checkAgainButton() const { return m_checkAgain; }
    V2Button* restoreDefaultsButton() const { return m_restoreDefaults; }
    // The confirmation while it is shown; null otherwise.
    QMessageBox* restoreConfirmation() const { return m_confirmation; }

private:
    void buildRows();
    void refreshRow(int position);
    void refreshGroups();
    void refreshErrorBanner();
    void refreshFooter();
    void refreshUtilitiesNote();
    void refreshConfirmation();

    std::unique_ptr<ShortcutManagerModel> m_pageModel;
    QVBoxLayout* m_column;
    KitSearchField* m_searchField;
    KitSegmentedControl* m_filterControl;
    KitText* m_summary;
    QVBoxLayout* m_bannerSlot;
    DSStatusStrip* m_errorBanner = nullptr;
    QWidget* m_entries;
    QVBoxLayout* m_groupsLayout;
    V2Empty* m_emptyState;
    std::vector<V3OptionGroup*> m_groups;
    std::vector<ShortcutRowView*> m_rowViews;
    // The group each row sits in, by row position.
    std::vector<V3OptionGroup*> m_rowGroups;
    QWidget* m_utilitiesNote;
    KitText* m_utilitiesText;
    V2Button* m_checkAgain;
    V2Button* m_restoreDefaults;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace talvorn
