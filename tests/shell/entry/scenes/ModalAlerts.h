#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

namespace talvorn::testing {

// What a modal alert showed.
struct SeenAlert {
    QString text;
    QString informativeText;
    QStringList buttons;
    std::optional<QString> checkBox;
};

// Answers modal message boxes as they open, one answer each, by clicking the button with the given
// title (after ticking the checkbox when asked to), and records what each box showed. An alert that
// opens after the answers ran out is cancelled through its escape button and still recorded, so a
// test never hangs on an alert it did not expect.
class ModalAlerts {
public:
    struct Answer {
        QString button;
        bool tickCheckBox = false;
    };

    explicit ModalAlerts(QList<Answer> answers = {})
        : m_state(std::make_unique<State>()) {
        m_state->answers = std::move(answers);
        m_state->timer.setInterval(5);
        State* state = m_state.get();
        QObject::connect(&m_state->timer, &QTimer::timeout, &m_state->timer, [state] { state->poll(); });
        m_state->timer.start();
    }
    ModalAlerts(const ModalAlerts&) = delete;
    ModalAlerts& operator=(const ModalAlerts&) = delete;

    const QList<SeenAlert>& seen() const { return m_state->seen; }

private:
    struct State {
        QTimer timer;
        QList<Answer> answers;
        QList<SeenAlert> seen;
        QPointer<QMessageBox> answered;

        void poll() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == answered || !box->isVisible())
                return;
            answered = box;
            SeenAlert alert{box->text(), box->informativeText(), {}, std::nullopt};
            for (QAbstractButton* button : box->buttons())
                alert.buttons.append(button->text());
            if (box->checkBox())
                alert.checkBox = box->checkBox()->text();
            seen.append(alert);
            if (answers.isEmpty()) {
                if (QAbstractButton* escape = box->escapeButton())
                    escape->click();
                else
                    box->reject();
                return;
            }
            const Answer answer = answers.takeFirst();
            if (answer.tickCheckBox && box->checkBox())
                box->checkBox()->setChecked(true);
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == answer.button) {
                    button->click();
                    return;
                }
            }
            box->reject();
        }
    };
    std::unique_ptr<State> m_state;
};

} // namespace talvorn::testing
