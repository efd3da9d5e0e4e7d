#pragma once

#include "TALVORN/power/awakerules/AwakeDeviceChoice.h"
#include "TALVORN/power/awakerules/AwakePredicate.h"
#include "TALVORN/power/ruleviews/KeepAwakeRuleSources.h"

#include <QUuid>
#include <QWidget>
#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace talvorn {

// The editor of one system condition: a switch for the flag kinds, a number for the threshold kinds,
// and for the value kinds a text field with the values the machine shows right now, read by a sampler
// of the row's own only after the user asks with Refresh. Every change is reported through
// predicateChanged with the edited condition. Main thread only.
class AwakePredicateEditor final : public QWidget {
    Q_OBJECT

public:
    AwakePredicateEditor(AwakePredicate predicate, const KeepAwakeRuleSources& sources,
                         QWidget* parent = nullptr);
    ~AwakePredicateEditor() override;

    const AwakePredicate& predicate() const { return m_predicate; }
    const QList<AwakeDeviceChoice>& choices() const { return m_choices; }
    bool isLoading() const { return m_loading; }
    bool hasRequestedChoices() const { return m_hasRequestedChoices; }

    // A new kind from the row's picker: what was offered and typed belongs to the old kind, so the
    // offered values, the value and the threshold start over; the flag stays.
    void kindChanged(AwakePredicateKind kind);
    // Reads the values on offer for the current kind; a load still running is dropped.
    void refresh();
    // Takes a value on offer as the condition's value, exactly as sampled.
    void choose(const AwakeDeviceChoice& choice);

    // The placeholder of the value field for a kind.
    static QString valuePrompt(AwakePredicateKind kind);

    // The "Choose Current Value" menu as it stands, for tests.
    QMenu* choiceMenu() const { return m_menu; }

signals:
    void predicateChanged();

private:
    void newGeneration();
    void loadChoices();
    void setLoading(bool loading);
    void fill();
    void fillMenu();

    AwakePredicate m_predicate;
    KeepAwakeRuleSources m_sources;
    std::shared_ptr<AwakeSystemSampling> m_sampler;
    QList<AwakeDeviceChoice> m_choices;
    bool m_loading = false;
    QUuid m_refreshID = QUuid::createUuid();
    // Set once the load of the current generation is no longer wanted; the sampler asks it.
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    bool m_hasRequestedChoices = false;

    QCheckBox* m_flag;
    QWidget* m_thresholdRow;
    QLabel* m_thresholdLabel;
    QLineEdit* m_threshold;
    QWidget* m_valueGroup;
    QLineEdit* m_value;
    QToolButton* m_choose;
    QMenu* m_menu;
    QPushButton* m_refresh;
    QProgressBar* m_progress;
    QPushButton* m_allowBluetooth;
    QLabel* m_bluetoothCaption;
    QLabel* m_usbCaption;
    QLabel* m_volumeCaption;
};

} // namespace talvorn
