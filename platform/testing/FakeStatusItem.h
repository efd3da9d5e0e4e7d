#pragma once

#include "platform/statusitems/StatusItem.h"

namespace talvorn::platform {

// Records what the application gives its item; click(), setShown() and giveUp() play the tray.
class FakeStatusItem final : public StatusItem {
public:
    explicit FakeStatusItem(QString identifier) : m_identifier(std::move(identifier)) {}
    ~FakeStatusItem() override {
        if (m_onDestroyed)
            m_onDestroyed(this);
    }
    FakeStatusItem(const FakeStatusItem&) = delete;
    FakeStatusItem& operator=(const FakeStatusItem&) = delete;

    void setImage(const QImage& image) override { m_image = image; ++m_imagesSet; }
    void setSymbolicIcon(const QString& name, const QByteArray& svg) override {
        m_iconName = name;
        m_iconSvg = svg;
    }
    void setToolTip(const QString& text) override { m_toolTip = text; }
    void setAccessibleLabel(const QString& text) override { m_label = text; }
    void setTitle(const QString& text) override { m_title = text; }
    void setLabel(const QString& text) override { m_valueLabel = text; }
    void setLabelGuide(const QString& guide) override { m_labelGuide = guide; }
    void setOnClicked(std::function<void(const StatusItemClick& click)> handler) override {
        m_onClicked = std::move(handler);
    }
    bool isShown() const override { return m_shown; }
    void setOnShownChanged(std::function<void(bool shown)> handler) override { m_onShownChanged = std::move(handler); }
    void setOnUnavailable(std::function<void()> handler) override { m_onUnavailable = std::move(handler); }

    void click(const StatusItemClick& click) {
        if (m_onClicked)
            m_onClicked(click);
    }
    void setShown(bool shown) {
        m_shown = shown;
        if (m_onShownChanged)
            m_onShownChanged(shown);
    }
    void giveUp() {
        if (m_onUnavailable)
            m_onUnavailable();
    }

    const QString& identifier() const { return m_identifier; }
    const QImage& image() const { return m_image; }
    int imagesSet() const { return m_imagesSet; }
    const QString& iconName() const { return m_iconName; }
    const QByteArray& iconSvg() const { return m_iconSvg; }
    const QString& toolTip() const { return m_toolTip; }
    const QString& label() const { return m_label; }
    const QString& title() const { return m_title; }
    const QString& valueLabel() const { return m_valueLabel; }
    const QString& labelGuide() const { return m_labelGuide; }
    void setOnDestroyed(std::function<void(FakeStatusItem*)> handler) { m_onDestroyed = std::move(handler); }

private:
    QString m_identifier;
    QImage m_image;
    int m_imagesSet = 0;
    QString m_iconName;
    QByteArray m_iconSvg;
    QString m_toolTip;
    QString m_label;
    QString m_title;
    QString m_valueLabel;
    QString m_labelGuide;
    std::function<void(FakeStatusItem*)> m_onDestroyed;
    bool m_shown = false;
    std::function<void(const StatusItemClick&)> m_onClicked;
    std::function<void(bool)> m_onShownChanged;
    std::function<void()> m_onUnavailable;
};

} // namespace talvorn::platform
