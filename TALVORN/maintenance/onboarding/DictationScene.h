#pragma once

#include "TALVORN/maintenance/onboarding/TourLoop.h"
#include "TALVORN/maintenance/onboarding/TourScene.h"

#include <QStringList>
#include <QTimer>

namespace talvorn {

// Dictation at work: the key is held, the words appear one by one in a card while a waveform moves,
// then the key is released with the whole sentence shown, and the card empties again.
class DictationScene final : public TourScene {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds stepInterval{400};
    static constexpr std::chrono::milliseconds waveformFrame{50};

    explicit DictationScene(QStringList words, QObject* parent = nullptr);

    // "Remind me to call Anna tomorrow at ten." word by word.
    static const QStringList& demoWords();

    TourLoop& loop() { return m_loop; }
    const TourLoop& loop() const { return m_loop; }
    // What a phase shows.
    bool isListening(int phase) const;
    QString transcript(int phase) const;
    bool showsCaret(int phase) const { return phase == 0; }
    QString keyHint(int phase) const;
    // Bar heights of the waveform at `seconds` since 2001; dots while not listening.
    static QList<double> waveformHeights(bool active, double seconds);

    void paint(QPainter& painter, bool reduceMotion) const override;
    void setShown(bool shown, bool reduceMotion) override;

private:
    void updateWaveform();

    QStringList m_words;
    TourLoop m_loop;
    QTimer m_waveform;
    bool m_shown = false;
    bool m_reduceMotion = false;
};

} // namespace talvorn
