#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace talvorn {

class AccessTrust;
class KitText;

// The tour's own look, apart from the main window's kit: capsule buttons in the step's colours, small
// feature cards, key caps, chips and the texts of the slides.
class OnboardingLook final {
public:
    OnboardingLook() = delete;

    static QColor rgb(int red, int green, int blue) { return QColor(red, green, blue); }

    // A capsule filled with `color`, white rounded semibold text.
    static QAbstractButton* primaryButton(const QString& title, const QColor& color, bool large,
                                          QWidget* parent = nullptr);
    // A faint capsule, medium secondary text.
    static QAbstractButton* secondaryButton(const QString& title, QWidget* parent = nullptr);

    static KitText* eyebrow(const QString& text, const QColor& color);
    // Rounded bold heading of `pixels`.
    static KitText* title(const QString& text, qreal pixels);
    static KitText* body(const QString& text, qreal pixels, bool tertiary = false);

    // A rounded card on the window background at `opacity`, with a hairline outline.
    static QWidget* card(qreal radius, qreal opacity, QWidget* parent = nullptr);
    // A square tile holding a symbol: tinted on a faint fill of the same colour, or white on a gradient.
    static QWidget* symbolTile(const QString& symbol, qreal side, const QList<QColor>& colors, bool white);

    // A key cap as the tour draws shortcuts ("Ctrl", "Space").
    static QWidget* keyCap(const QString& key);
    // A green capsule naming something that runs.
    static QWidget* chip(const QString& title, const QString& symbol);
    // Where a tool lives: a tile, a title and a line.
    static QWidget* whereRow(const QString& symbol, const QString& title, const QString& text);
};

// A feature that can be switched from the tour: a card with its tile, switch, texts, an optional
// warning note and, while it needs the session's window access, an "Allow Accessibility…" link.
class MiniFeatureCard final : public QWidget {
    Q_OBJECT

public:
    MiniFeatureCard(const QString& symbol, const QString& title, QWidget* parent = nullptr);

    // What the card shows; called again whenever the feature or the trust changes.
    void setState(bool on, const QString& text, const QString& note, bool needsAccess);
    bool isOn() const;
    QAbstractButton* toggle() const { return m_toggle; }
    QAbstractButton* accessLink() const { return m_link; }
    KitText* noteView() const { return m_note; }
    KitText* textView() const { return m_text; }

signals:
    void switched(bool on);
    void accessRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* m_toggle;
    KitText* m_text;
    KitText* m_note;
    QAbstractButton* m_link;
};

// The big switch of an essentials column: a capsule button while off, an "On" row with "Turn Off"
// while on.
class FeatureSwitch final : public QWidget {
    Q_OBJECT

public:
    FeatureSwitch(const QString& title, const QList<QColor>& colors, QWidget* parent = nullptr);

    void setState(bool on, const QString& onText, const QString& note);
    bool isOn() const { return m_on; }
    QAbstractButton* turnOnButton() const { return m_turnOn; }
    QAbstractButton* turnOffButton() const { return m_turnOff; }
    KitText* onTextView() const { return m_onText; }
    KitText* noteView() const { return m_note; }

signals:
    void turnOnRequested();
    void turnOffRequested();

private:
    bool m_on = false;
    QAbstractButton* m_turnOn;
    QWidget* m_onRow;
    KitText* m_onText;
    QAbstractButton* m_turnOff;
    KitText* m_note;
};

} // namespace talvorn
