#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QWidget>

namespace talvorn {

class KitText;
class SymbolTile;

// A status message on a rounded background tinted by its tone, with the tone's icon before it and an
// optional control of the caller's at the trailing end. The message is shown verbatim and wraps onto
// as many lines as it needs; the strip stretches to the width it is offered. A screen reader is told
// the message as the strip comes on screen (once while the page shows it, however often the page makes
// the strip anew).
class DSStatusStrip final : public QWidget {
public:
    enum class Tone {
        info,
        active,
        warning,
        critical,
    };

    static constexpr qreal cornerRadius = 12;

    // Takes over `action`, which may be null.
    DSStatusStrip(Tone tone, const QString& text, QWidget* action = nullptr, QWidget* parent = nullptr);

    static QString symbol(Tone tone);
    static const AdaptiveColor& color(Tone tone);

    Tone tone() const { return m_tone; }
    QString text() const;
    QWidget* action() const { return m_action; }
    KitText* textView() const { return m_text; }
    SymbolTile* icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Tone m_tone;
    SymbolTile* m_icon;
    KitText* m_text;
    QWidget* m_action;
};

} // namespace talvorn
