#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace talvorn {

class AppModel;

// The orange banner at the top of the main window while TALVORN runs in safe mode: why, how module
// switches behave now, and the two ways out (restart normally, or keep the module choices made in
// safe mode). Outside safe mode it is hidden and takes no space. It follows the model's published
// flags at once. Main thread only.
class SafeModeBanner final : public QWidget {
    Q_OBJECT

public:
    explicit SafeModeBanner(AppModel& model, QWidget* parent = nullptr);

    // The texts as shown, for the banner's readers and its tests.
    QString headline() const;
    QString sentence() const;
    QString hint() const;
    QPushButton* restartButton() const { return m_restart; }
    QPushButton* keepButton() const { return m_keep; }

private:
    void refresh();
    void restartNormally();
    void confirmKeepingChoices();

    AppModel& m_model;
    QLabel* m_headline;
    QLabel* m_sentence;
    QLabel* m_hint;
    QPushButton* m_restart;
    QPushButton* m_keep;
};

} // namespace talvorn
