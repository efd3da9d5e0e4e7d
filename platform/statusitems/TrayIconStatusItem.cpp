#include "platform/statusitems/TrayIconStatusItem.h"

#include "platform/x11/XcbEventDispatcher.h"

#include <QIcon>
#include <algorithm>
#include <cmath>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace talvorn::platform {

namespace {

template <typename T>
struct FreeDeleter {
    void operator()(T* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

// The number of the screen whose root the connection uses: the tray's selection is named after it.
int screenNumber(xcb_connection_t* connection, xcb_window_t root) {
    int number = 0;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it), ++number) {
        if (it.data->root == root)
            return number;
    }
    return 0;
}

} // namespace

// Follows the owner of _NET_SYSTEM_TRAY_S<n> through XFixes selection events, and the colours that
// owner publishes in _NET_SYSTEM_TRAY_COLORS.
struct TrayIconStatusItem::Tracker {
    std::shared_ptr<XcbEventDispatcher> x11;
    xcb_atom_t selection = XCB_ATOM_NONE;
    xcb_atom_t colorsAtom = XCB_ATOM_NONE;
    xcb_window_t owner = XCB_WINDOW_NONE;
    std::optional<QColor> ink;
    std::unique_ptr<XcbEventDispatcher::Subscription> selectionEvents;
    std::unique_ptr<XcbEventDispatcher::Subscription> ownerEvents;
    std::function<void()> changed;

    bool start() {
        xcb_connection_t* c = x11->get();
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber(c, x11->root()));
        selection = x11->connection().internAtom(name.constData());
        colorsAtom = x11->connection().internAtom("_NET_SYSTEM_TRAY_COLORS");
        // XFixes answers events only to a client that said which version it speaks.
        Reply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (selection == XCB_ATOM_NONE || !version || !xfixes || !xfixes->present)
            return false;
        xcb_xfixes_select_selection_input(c, x11->root(), selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        const quint8 notifyType = quint8(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        selectionEvents = x11->subscribe({{XcbEventDispatcher::Filter::core(notifyType)},
                                          [this](const xcb_generic_event_t& event) {
                                              const auto& notify =
                                                  reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
                                              if (notify.selection == selection)
                                                  follow(notify.owner);
                                          },
                                          {}});
        Reply<xcb_get_selection_owner_reply_t> current(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
        follow(current ? current->owner : xcb_window_t(XCB_WINDOW_NONE), false);
        x11->drainSoon();
        return true;
    }

    void follow(xcb_window_t window, bool report = true) {
        owner = window;
        ownerEvents.reset();
        if (owner != XCB_WINDOW_NONE) {
            ownerEvents = x11->subscribe({{XcbEventDispatcher::Filter::propertyChange(owner)},
                                          [this](const xcb_generic_event_t& event) {
                                              const auto& notify =
                                                  reinterpret_cast<const xcb_property_notify_event_t&>(event);
                                              if (notify.atom == colorsAtom) {
                                                  readColors();
                                                  if (changed)
                                                      changed();
                                              }
                                          },
                                          {}});
        }
        readColors();
        if (report && changed)
            changed();
    }

    void readColors() {
        ink.reset();
        if (owner == XCB_WINDOW_NONE)
            return;
        xcb_connection_t* c = x11->get();
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, owner, colorsAtom, XCB_ATOM_CARDINAL, 0, 12), nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 12)
            return;
        // Foreground, error, warning, success: three 16-bit channels each; the glyph uses the first.
        const auto* values = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
        ink = QColor::fromRgba64(quint16(values[0]), quint16(values[1]), quint16(values[2]));
    }
};

TrayIconStatusItem::TrayIconStatusItem(std::shared_ptr<XcbEventDispatcher> x11)
    : m_icon(std::make_unique<QSystemTrayIcon>()) {
    if (x11 && !x11->isLost()) {
        m_tracker = std::make_unique<Tracker>();
        m_tracker->x11 = std::move(x11);
        m_tracker->changed = [this] { trayChanged(); };
        if (!m_tracker->start())
            m_tracker.reset();
    }
    // No context menu of Qt's own: the right click goes to the handler, which opens the menu it
    // builds at that moment.
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (!m_onClicked)
                             return;
                         switch (reason) {
                         case QSystemTrayIcon::Trigger:
                             m_onClicked(StatusItemClick{StatusItemClick::Button::left, {}});
                             break;
                         case QSystemTrayIcon::Context:
                             m_onClicked(StatusItemClick{StatusItemClick::Button::right, {}});
                             break;
                         case QSystemTrayIcon::MiddleClick:
                             m_onClicked(StatusItemClick{StatusItemClick::Button::middle, {}});
                             break;
                         default:
                             break;
                         }
                     });
}

TrayIconStatusItem::~TrayIconStatusItem() = default;

QImage TrayIconStatusItem::tinted(const QImage& image, const std::optional<QColor>& ink) {
    if (!ink || image.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb inkRgb = ink->rgb();
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 0)
                continue;
            // Ink is grey (black or white, antialiased); anything with a hue is a mark of its own.
            const int spread = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) -
                               std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
            if (spread <= 24)
                line[x] = qRgba(qRed(inkRgb), qGreen(inkRgb), qBlue(inkRgb), alpha);
        }
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

QImage TrayIconStatusItem::outlined(const QImage& image) {
    if (image.isNull())
        return image;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    // The ink decides the outline: the glyph's own grey pixels, weighted by how opaque they are.
    double lightness = 0;
    double weight = 0;
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            lightness += alpha * qGray(line[x]);
            weight += alpha;
        }
    }
    const bool darkInk = weight == 0 || lightness / weight < 128;
    const QRgb halo = darkInk ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    QImage out(source.width() + 2, source.height() + 2, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const auto alphaAt = [&source](int x, int y) {
        if (x < 0 || y < 0 || x >= source.width() || y >= source.height())
            return 0;
        return qAlpha(reinterpret_cast<const QRgb*>(source.constScanLine(y))[x]);
    };
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // The outline is as opaque as the most opaque glyph pixel beside it.
            int around = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx)
                    around = std::max(around, alphaAt(x - 1 + dx, y - 1 + dy));
            }
            const QRgb glyph = x >= 1 && y >= 1 && x <= source.width() && y <= source.height()
                                   ? reinterpret_cast<const QRgb*>(source.constScanLine(y - 1))[x - 1]
                                   : qRgba(0, 0, 0, 0);
            // The glyph over its outline (source-over, both unpremultiplied).
            const double top = qAlpha(glyph) / 255.0;
            const double under = around / 255.0 * (1 - top);
            const double alpha = top + under;
            if (alpha <= 0)
                continue;
            const auto mix = [&](int glyphChannel, int haloChannel) {
                return int(std::lround((glyphChannel * top + haloChannel * under) / alpha));
            };
            line[x] = qRgba(mix(qRed(glyph), qRed(halo)), mix(qGreen(glyph), qGreen(halo)),
                            mix(qBlue(glyph), qBlue(halo)), int(std::lround(alpha * 255)));
        }
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

QImage TrayIconStatusItem::drawn(const QImage& image, const std::optional<QColor>& ink) {
    return ink ? tinted(image, ink) : outlined(image);
}

void TrayIconStatusItem::setImage(const QImage& image) {
    m_image = image;
    m_shownImage = drawn(image, m_tracker ? m_tracker->ink : std::nullopt);
    m_icon->setIcon(QIcon(QPixmap::fromImage(m_shownImage)));
    // Visible whenever there is something to draw: Qt docks a visible icon into a tray that appears later.
    m_icon->setVisible(!image.isNull());
    updateShown();
}

void TrayIconStatusItem::setSymbolicIcon(const QString&, const QByteArray&) {
    // An XEmbed tray embeds a window we draw ourselves: it knows no icon names, only the image tinted
    // in its own colours.
}

void TrayIconStatusItem::trayChanged() {
    if (!m_image.isNull()) {
        m_shownImage = drawn(m_image, m_tracker->ink);
        m_icon->setIcon(QIcon(QPixmap::fromImage(m_shownImage)));
    }
    updateShown();
}

void TrayIconStatusItem::updateShown() {
    const bool trayPresent =
        m_tracker ? m_tracker->owner != XCB_WINDOW_NONE : QSystemTrayIcon::isSystemTrayAvailable();
    const bool shown = !m_image.isNull() && trayPresent;
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (m_onShownChanged)
        m_onShownChanged(shown);
}

void TrayIconStatusItem::setToolTip(const QString& text) {
    m_icon->setToolTip(text);
}

// The XEmbed tray has no separate label; the tool tip is what assistive technologies read.
void TrayIconStatusItem::setAccessibleLabel(const QString&) {}

// The XEmbed tray shows an icon window and nothing beside it: no title, no label.
void TrayIconStatusItem::setTitle(const QString&) {}
void TrayIconStatusItem::setLabel(const QString&) {}

void TrayIconStatusItem::setOnClicked(std::function<void(const StatusItemClick&)> handler) {
    m_onClicked = std::move(handler);
}

bool TrayIconStatusItem::isShown() const {
    return m_shown;
}

void TrayIconStatusItem::setOnShownChanged(std::function<void(bool)> handler) {
    m_onShownChanged = std::move(handler);
}

// The last resort: nothing stands in for it, so there is nothing to report.
void TrayIconStatusItem::setOnUnavailable(std::function<void()>) {}

} // namespace talvorn::platform
