#pragma once

#include "TALVORN/capture/library/CaptureKinds.h"
#include "TALVORN/capture/library/CapturePreferences.h"

#include <QWidget>

class QCheckBox;
class QComboBox;

namespace talvorn {

// The floating capture bar: what to capture, and the few choices that go with a screenshot. It holds
// no logic: it reports what the user chose.
class CaptureBarView final : public QWidget {
    Q_OBJECT

public:
    CaptureBarView(CaptureMode mode, const CapturePreferences& preferences, QWidget* parent = nullptr);

    CaptureMode mode() const { return m_mode; }

signals:
    void targetChosen(talvorn::CaptureTarget target);
    void scrollingChosen();
    // The bar's copy of the preferences after the user changed one of its choices.
    void preferencesEdited(const talvorn::CapturePreferences& preferences);
    void closeRequested();

private:
    CaptureMode m_mode;
    CapturePreferences m_preferences;
};

} // namespace talvorn
