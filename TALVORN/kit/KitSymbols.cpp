/*
 * Turns symbol names into tinted square pixmaps: a name is looked up in a fixed table, the SVG it
 * stands for is drawn in black at the wanted pixel size, and the colour is laid over that shape.
 * Finished pixmaps go to QPixmapCache, while parsed SVGs and shapes drawn ahead are kept in static
 * tables used on the main thread. A call to prepare before the first paint lets a worker draw the
 * shape early; pixmap then claims it, waits briefly for it, or draws it itself. A name without an
 * icon, or an icon whose file does not load, gives a plain ring instead. Work on the workers is
 * tied to the application object, whose destructor ends it through a post-routine.
 */
#include "TALVORN/kit/KitSymbols.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <future>
#include <memory>

namespace talvorn {

namespace {

// One row of the table. Both strings are literals, so the pointers stay good for the whole run,
// and both are read as Latin-1 when the hash is built.
struct SymbolEntry {
    // The name callers ask with. It is matched whole and with its case, so "trash" and
    // "trash.fill" are separate rows.
    const char* symbol;
    // The SVG's file name without folder or extension. Several symbols may share one: "waveform"
    // and "waveform.and.magnifyingglass" both lead to "soundwave".
    const char* icon;
};

// Symbol name → bootstrap-icons name, sorted by symbol name.
constexpr SymbolEntry symbolTable[] = {
    {"1.circle.fill", "1-circle-fill"},
    {"alarm.fill", "alarm-fill"},
    {"app", "app"},
    {"app.badge", "app-indicator"},
    {"app.dashed", "app"},
    {"app.fill", "app"},
    {"apple.terminal", "terminal"},
    {"applelogo", "apple"},
    {"archivebox", "archive"},
    {"archivebox.fill", "archive-fill"},
    {"arrow.clockwise", "arrow-clockwise"},
    {"arrow.counterclockwise", "arrow-counterclockwise"},
    {"arrow.counterclockwise.circle", "arrow-counterclockwise"},
    {"arrow.down", "arrow-down"},
    {"arrow.down.app", "arrow-down-square"},
    {"arrow.down.app.fill", "arrow-down-square-fill"},
    {"arrow.down.circle", "arrow-down-circle"},
    {"arrow.down.circle.fill", "arrow-down-circle-fill"},
    {"arrow.down.doc", "file-earmark-arrow-down"},
    {"arrow.down.right.and.arrow.up.left", "arrows-angle-contract"},
    {"arrow.down.right.circle.fill", "arrow-down-right-circle-fill"},
    {"arrow.down.to.line", "arrow-bar-down"},
    {"arrow.down.to.line.compact", "download"},
    {"arrow.left.and.right", "arrow-left-right"},
    {"arrow.left.and.right.righttriangle.left.righttriangle.right", "symmetry-vertical"},
    {"arrow.left.arrow.right", "arrow-left-right"},
    {"arrow.left.to.line", "arrow-bar-left"},
    {"arrow.right", "arrow-right"},
    {"arrow.right.to.line", "arrow-bar-right"},
    {"arrow.triangle.2.circlepath", "arrow-repeat"},
    {"arrow.triangle.branch", "signpost-split"},
    {"arrow.triangle.swap", "arrow-down-up"},
    {"arrow.trianglehead.2.clockwise.rotate.90", "arrow-repeat"},
    {"arrow.turn.down.right", "arrow-return-right"},
    {"arrow.up", "arrow-up"},
    {"arrow.up.and.down", "arrow-down-up"},
    {"arrow.up.arrow.down", "arrow-down-up"},
    {"arrow.up.forward", "arrow-up-right"},
    {"arrow.up.forward.app", "box-arrow-up-right"},
    {"arrow.up.forward.square", "box-arrow-up-right"},
    {"arrow.up.left.and.arrow.down.right", "arrows-angle-expand"},
    {"arrow.up.right", "arrow-up-right"},
    {"arrow.up.to.line", "arrow-bar-up"},
    {"arrow.uturn.backward", "arrow-counterclockwise"},
    {"arrow.uturn.backward.circle", "arrow-counterclockwise"},
    {"arrow.uturn.backward.square", "arrow-counterclockwise"},
    {"arrow.uturn.down", "arrow-90deg-down"},
    {"arrow.uturn.forward", "arrow-clockwise"},
    {"arrowtriangle.right.fill", "caret-right-fill"},
    {"asterisk", "asterisk"},
    {"backward.fill", "skip-backward-fill"},
    {"backward.end.fill", "skip-start-fill"},
    {"barcode", "upc"},
    {"battery.0percent", "battery"},
    {"battery.100", "battery-full"},
    {"battery.100.bolt", "battery-charging"},
    {"battery.100percent", "battery-full"},
    {"battery.100percent.bolt", "battery-charging"},
    {"battery.25percent", "battery"},
    {"battery.50", "battery-half"},
    {"battery.50percent", "battery-half"},
    {"battery.75", "battery-half"},
    {"battery.75percent", "battery-half"},
    {"bell", "bell"},
    {"bell.badge", "bell"},
    {"bell.badge.fill", "bell-fill"},
    {"bell.fill", "bell-fill"},
    {"bolt", "lightning"},
    {"bolt.badge.checkmark", "lightning-charge"},
    {"bolt.badge.clock", "lightning-charge"},
    {"bolt.fill", "lightning-fill"},
    {"bolt.horizontal", "plug-fill"},
    {"bolt.horizontal.circle", "lightning"},
    {"bolt.shield", "shield-fill-check"},
    {"bookmark", "bookmark"},
    {"bookmark.fill", "bookmark-fill"},
    {"brain.head.profile", "person-bounding-box"},
    {"briefcase", "briefcase"},
    {"bubble.left.and.bubble.right", "chat-left-text"},
    {"cable.connector", "plug"},
    {"calendar", "calendar"},
    {"calendar.badge.exclamationmark", "calendar-x"},
    {"camera", "camera"},
    {"camera.fill", "camera-fill"},
    {"camera.viewfinder", "camera"},
    {"capslock", "capslock"},
    {"capslock.fill", "capslock-fill"},
    {"cart.fill", "cart-fill"},
    {"character", "fonts"},
    {"character.book.closed", "journal-bookmark"},
    {"character.cursor.ibeam", "cursor-text"},
    {"chart.bar", "bar-chart"},
    {"chart.bar.doc.horizontal", "file-bar-graph"},
    {"chart.pie", "pie-chart"},
    {"chart.xyaxis.line", "graph-up"},
    {"checklist", "list-check"},
    {"checkmark", "check-lg"},
    {"checkmark.circle", "check-circle"},
    {"checkmark.circle.fill", "check-circle-fill"},
    {"checkmark.seal", "patch-check"},
    {"checkmark.seal.fill", "patch-check-fill"},
    {"checkmark.shield", "shield-check"},
    {"chevron.backward", "chevron-left"},
    {"chevron.down", "chevron-down"},
    {"chevron.left", "chevron-left"},
    {"chevron.left.forwardslash.chevron.right", "code-slash"},
    {"chevron.right", "chevron-right"},
    {"chevron.up", "chevron-up"},
    {"circle", "circle"},
    {"circle.circle", "record-circle"},
    {"circle.dotted", "circle"},
    {"circle.fill", "circle-fill"},
    {"circle.grid.2x1.fill", "grid-1x2-fill"},
    {"circle.grid.2x2", "grid"},
    {"circle.grid.2x2.fill", "grid-fill"},
    {"circle.grid.cross", "grid-3x3-gap"},
    {"circle.hexagongrid", "hexagon-fill"},
    {"circle.hexagongrid.fill", "hexagon-fill"},
    {"circle.inset.filled", "record-circle"},
    {"circle.lefthalf.filled", "circle-half"},
    {"clipboard", "clipboard"},
    {"clock", "clock"},
    {"clock.arrow.2.circlepath", "arrow-repeat"},
    {"clock.arrow.circlepath", "clock-history"},
    {"clock.badge.checkmark", "clock"},
    {"clock.fill", "clock-fill"},
    // The key that pastes: a keyboard, since the Command key's own sign is a Mac's, not Ctrl's.
    {"command", "keyboard"},
    {"computermouse", "mouse"},
    {"contextualmenu.and.cursorarrow", "menu-button"},
    {"cpu", "cpu"},
    {"cpu.fill", "cpu-fill"},
    {"crop", "crop"},
    {"cup.and.saucer.fill", "cup-hot-fill"},
    {"curlybraces", "braces"},
    {"curlybraces.square", "braces-asterisk"},
    {"cursorarrow", "cursor"},
    {"cursorarrow.click.2", "mouse"},
    {"cursorarrow.rays", "cursor-fill"},
    {"desktopcomputer", "pc-display"},
    {"dice.fill", "dice-5-fill"},
    {"display", "display"},
    {"display.2", "display"},
    {"doc", "file-earmark"},
    {"doc.badge.gearshape", "file-earmark-code"},
    {"doc.badge.plus", "file-earmark-plus"},
    {"doc.fill", "file-earmark-fill"},
    {"doc.on.clipboard", "clipboard"},
    {"doc.on.clipboard.fill", "clipboard-fill"},
    {"doc.on.doc", "files"},
    {"doc.on.doc.fill", "files"},
    {"doc.plaintext", "file-text"},
    {"doc.richtext", "file-earmark-richtext"},
    {"doc.text", "file-earmark-text"},
    {"doc.text.viewfinder", "file-earmark-text"},
    {"doc.zipper", "file-earmark-zip"},
    {"dock.rectangle", "window-dock"},
    {"dollarsign.arrow.circlepath", "currency-exchange"},
    {"dollarsign.circle", "coin"},
    {"dot.radiowaves.left.and.right", "broadcast"},
    {"drop.halffull", "droplet-half"},
    {"eject", "eject"},
    {"eject.fill", "eject-fill"},
    {"ellipse", "circle"},
    {"ellipsis", "three-dots"},
    {"ellipsis.circle", "three-dots"},
    {"envelope.fill", "envelope-fill"},
    {"equal", "calculator"},
    {"equal.circle.fill", "calculator-fill"},
    {"exclamationmark.arrow.circlepath", "arrow-counterclockwise"},
    {"exclamationmark.bubble.fill", "chat-square-text-fill"},
    {"exclamationmark.circle", "exclamation-circle"},
    {"exclamationmark.circle.fill", "exclamation-circle-fill"},
    {"exclamationmark.triangle", "exclamation-triangle"},
    {"exclamationmark.triangle.fill", "exclamation-triangle-fill"},
    {"externaldrive", "device-hdd"},
    {"externaldrive.badge.xmark", "device-hdd"},
    {"externaldrive.fill", "device-hdd-fill"},
    {"eye", "eye"},
    {"eye.slash", "eye-slash"},
    {"eyedropper", "eyedropper"},
    {"eyedropper.halffull", "eyedropper"},
    {"face.smiling", "emoji-smile"},
    {"fan", "fan"},
    {"fan.fill", "fan"},
    {"film", "film"},
    {"film.stack", "collection-play"},
    {"flag.fill", "flag-fill"},
    {"flame.fill", "fire"},
    {"flashlight.on.fill", "lightbulb-fill"},
    {"folder", "folder"},
    {"folder.badge.gearshape", "folder-symlink"},
    {"folder.badge.plus", "folder-plus"},
    {"folder.badge.questionmark", "folder-x"},
    {"folder.fill", "folder-fill"},
    {"folder.fill.badge.gearshape", "folder-symlink"},
    {"forward.fill", "skip-forward-fill"},
    {"function", "calculator"},
    {"gamecontroller.fill", "controller"},
    {"gauge.with.dots.needle.50percent", "speedometer"},
    {"gauge.with.needle", "speedometer2"},
    {"gearshape", "gear"},
    {"gearshape.2", "gear-wide-connected"},
    {"gearshape.fill", "gear-fill"},
    {"gift.fill", "gift-fill"},
    {"globe", "globe"},
    {"hare.fill", "fast-forward-fill"},
    {"hammer", "hammer"},
    {"hammer.fill", "hammer"},
    {"hand.draw", "hand-index-thumb"},
    {"hand.raised", "hand-index"},
    {"hand.raised.fill", "hand-index-fill"},
    {"hand.tap", "hand-index"},
    {"headphones", "headphones"},
    {"heart", "heart"},
    {"heart.fill", "heart-fill"},
    {"heart.text.square", "heart-pulse"},
    {"hifispeaker", "speaker"},
    {"hifispeaker.2.fill", "speaker-fill"},
    {"hifispeaker.fill", "speaker-fill"},
    {"highlighter", "brush"},
    {"hourglass", "hourglass-split"},
    {"house", "house"},
    {"house.fill", "house-fill"},
    {"infinity", "infinity"},
    {"info.circle", "info-circle"},
    {"info.circle.fill", "info-circle-fill"},
    {"internaldrive", "hdd"},
    {"internaldrive.fill", "hdd-fill"},
    {"ipad", "tablet"},
    {"iphone", "phone"},
    {"key", "key"},
    {"key.fill", "key-fill"},
    {"keyboard", "keyboard"},
    {"laptopcomputer", "laptop"},
    {"leaf", "tree"},
    {"lightbulb", "lightbulb"},
    {"lightbulb.fill", "lightbulb-fill"},
    {"line.3.horizontal", "list"},
    {"line.3.horizontal.decrease", "filter"},
    {"line.3.horizontal.decrease.circle", "filter-circle"},
    {"line.diagonal", "slash-lg"},
    {"link", "link-45deg"},
    {"list.bullet", "list-ul"},
    {"list.bullet.rectangle", "card-list"},
    {"list.dash", "list-ul"},
    {"list.number", "list-ol"},
    {"lock", "lock"},
    {"lock.doc", "file-earmark-lock"},
    {"lock.fill", "lock-fill"},
    {"lock.open", "unlock"},
    {"lock.open.fill", "unlock-fill"},
    {"lock.shield", "shield-lock"},
    {"lock.shield.fill", "shield-lock-fill"},
    {"macwindow", "window"},
    {"macwindow.on.rectangle", "window-stack"},
    {"magnifyingglass", "search"},
    {"memorychip", "memory"},
    {"menubar.dock.rectangle", "window-dock"},
    {"menubar.rectangle", "menu-app"},
    {"message.fill", "chat-fill"},
    {"mic", "mic"},
    {"mic.badge.plus", "mic"},
    {"mic.fill", "mic-fill"},
    {"mic.slash", "mic-mute"},
    {"mic.slash.fill", "mic-mute-fill"},
    {"minus", "dash-lg"},
    {"minus.circle", "dash-circle"},
    {"minus.circle.fill", "dash-circle-fill"},
    {"minus.magnifyingglass", "zoom-out"},
    {"moon", "moon"},
    {"moon.fill", "moon-fill"},
    {"moon.stars", "moon-stars"},
    {"moon.stars.fill", "moon-stars-fill"},
    {"moon.zzz", "moon"},
    {"moon.zzz.fill", "moon-fill"},
    {"mug", "cup-hot"},
    {"music.note", "music-note"},
    {"network", "diagram-3"},
    {"nosign", "slash-circle"},
    {"note.text", "sticky"},
    {"number", "hash"},
    {"number.circle", "hash"},
    {"number.square", "1-square"},
    {"paintbrush", "brush"},
    {"paintbrush.pointed.fill", "brush-fill"},
    {"paintpalette", "palette"},
    {"paperplane", "send"},
    {"paperplane.fill", "send-fill"},
    {"pause", "pause"},
    {"pause.circle", "pause-circle"},
    {"pause.fill", "pause-fill"},
    {"pencil", "pencil"},
    {"pencil.tip.crop.circle", "pencil-fill"},
    {"person", "person"},
    {"person.2", "people"},
    {"person.crop.circle", "person-circle"},
    {"person.crop.circle.badge.exclamationmark", "person-exclamation"},
    {"person.crop.circle.badge.xmark", "person-x-fill"},
    {"person.crop.circle.fill", "person-fill"},
    {"person.crop.rectangle", "person-bounding-box"},
    {"person.crop.square", "person-square"},
    {"person.crop.square.fill", "person-square"},
    {"person.fill", "person-fill"},
    {"person.fill.questionmark", "person-fill-exclamation"},
    {"person.wave.2", "megaphone"},
    {"person.wave.2.fill", "megaphone-fill"},
    {"personalhotspot", "broadcast"},
    {"perspective", "badge-3d"},
    {"phone.down.fill", "telephone-x-fill"},
    {"phone.fill", "telephone-fill"},
    {"photo", "image"},
    {"photo.artframe", "card-image"},
    {"photo.badge.checkmark", "file-image"},
    {"photo.badge.exclamationmark", "image"},
    {"photo.badge.plus", "image"},
    {"photo.on.rectangle", "images"},
    {"photo.on.rectangle.angled", "images"},
    {"photo.stack", "images"},
    {"pin", "pin"},
    {"pin.fill", "pin-fill"},
    {"pin.slash", "pin-angle"},
    {"play", "play"},
    {"play.circle", "play-circle"},
    {"play.circle.fill", "play-circle-fill"},
    {"play.fill", "play-fill"},
    {"play.rectangle", "play-btn"},
    {"playpause.fill", "play-fill"},
    {"plus", "plus-lg"},
    {"plus.circle", "plus-circle"},
    {"plus.circle.fill", "plus-circle-fill"},
    {"plus.magnifyingglass", "zoom-in"},
    {"plus.square.on.square", "files"},
    {"power", "power"},
    {"powerplug", "plug"},
    {"powerplug.fill", "plug-fill"},
    {"powersleep", "moon"},
    {"printer.fill", "printer-fill"},
    {"qrcode", "qr-code"},
    {"questionmark.app.dashed", "question-square"},
    {"questionmark.circle", "question-circle"},
    {"quote.closing", "chat-right-quote"},
    {"quote.opening", "chat-quote"},
    {"record.circle", "record-circle"},
    {"record.circle.fill", "record-circle-fill"},
    {"rectangle", "square"},
    {"rectangle.2.swap", "arrow-left-right"},
    {"rectangle.3.group", "grid-3x2-gap"},
    {"rectangle.bottomhalf.filled", "border-bottom"},
    {"rectangle.bottomhalf.inset.filled", "square-half"},
    {"rectangle.center.inset.filled", "align-center"},
    {"rectangle.connected.to.line.below", "motherboard"},
    {"rectangle.dashed", "bounding-box"},
    {"rectangle.expand.vertical", "arrows-expand"},
    {"rectangle.fill", "square-fill"},
    {"rectangle.fill.on.rectangle.fill", "front"},
    {"rectangle.grid.2x2", "grid"},
    {"rectangle.inset.filled", "square-fill"},
    {"rectangle.inset.filled.and.cursorarrow", "cursor"},
    {"rectangle.leadingthird.inset.filled", "layout-sidebar-inset"},
    {"rectangle.lefthalf.filled", "square-half"},
    {"rectangle.portrait", "phone"},
    {"rectangle.portrait.and.arrow.right", "box-arrow-right"},
    {"rectangle.righthalf.filled", "layout-sidebar-reverse"},
    {"rectangle.split.2x1", "layout-split"},
    {"rectangle.split.2x1.fill", "layout-split"},
    {"rectangle.split.2x2", "grid"},
    {"rectangle.split.3x1", "layout-three-columns"},
    {"rectangle.stack", "stack"},
    {"rectangle.stack.fill", "stack"},
    {"rectangle.tophalf.filled", "border-top"},
    {"rectangle.topthird.inset.filled", "window"},
    {"rectangle.trailingthird.inset.filled", "layout-sidebar-inset-reverse"},
    {"repeat", "repeat"},
    {"restart", "bootstrap-reboot"},
    {"return", "arrow-return-left"},
    {"rotate.left", "arrow-counterclockwise"},
    {"rotate.right", "arrow-clockwise"},
    {"ruler", "rulers"},
    {"safari", "compass"},
    {"scissors", "scissors"},
    {"scope", "bullseye"},
    {"scribble", "pen"},
    {"scroll", "text-paragraph"},
    {"sensor", "thermometer-half"},
    {"shadow", "back"},
    {"shield", "shield"},
    {"shield.lefthalf.filled", "shield-shaded"},
    {"shuffle", "shuffle"},
    {"sidebar.left", "layout-sidebar"},
    {"sidebar.squares.right", "layout-sidebar-reverse"},
    {"signature", "vector-pen"},
    {"slider.horizontal.3", "sliders"},
    {"sparkle.magnifyingglass", "search"},
    {"sparkle", "stars"},
    {"sparkles", "stars"},
    {"sparkles.rectangle.stack", "window-stack"},
    {"sparkles.tv", "tv"},
    {"speaker.fill", "volume-off-fill"},
    {"speaker.slash", "volume-mute"},
    {"speaker.slash.fill", "volume-mute-fill"},
    {"speaker.wave.1.fill", "volume-down-fill"},
    {"speaker.wave.2", "volume-up"},
    {"speaker.wave.2.fill", "volume-up-fill"},
    {"speaker.wave.3.fill", "volume-up-fill"},
    {"speaker.zzz", "volume-off"},
    {"speedometer", "speedometer"},
    {"square.and.arrow.down", "box-arrow-in-down"},
    {"square.and.arrow.up", "box-arrow-up"},
    {"square.and.pencil", "pencil-square"},
    {"square.dashed", "bounding-box"},
    {"square.dashed.inset.filled", "bounding-box-circles"},
    {"square.grid.2x2", "grid"},
    {"square.grid.3x2", "grid-3x2"},
    {"square.grid.3x3", "grid-3x3"},
    {"square.grid.3x3.fill", "grid-3x3-gap-fill"},
    {"square.stack", "stack"},
    {"square.stack.3d.forward.dottedline", "layers"},
    {"square.stack.3d.up", "layers"},
    {"square.stack.3d.up.fill", "layers-fill"},
    {"star", "star"},
    {"star.fill", "star-fill"},
    {"stop.circle", "stop-circle"},
    {"stop.fill", "stop-fill"},
    {"stopwatch", "stopwatch"},
    {"sum", "plus-slash-minus"},
    {"sun.max", "sun"},
    {"sun.max.fill", "sun-fill"},
    {"sun.max.trianglebadge.exclamationmark", "brightness-high-fill"},
    {"sun.min", "brightness-low"},
    {"sun.min.fill", "brightness-low-fill"},
    {"switch.2", "toggles"},
    {"tablecells", "table"},
    {"tag.fill", "tag-fill"},
    {"terminal", "terminal"},
    {"terminal.fill", "terminal-fill"},
    {"text.aligncenter", "text-center"},
    {"text.alignleft", "text-left"},
    {"text.append", "text-paragraph"},
    {"text.badge.plus", "input-cursor-text"},
    {"text.cursor", "cursor-text"},
    {"text.justify", "justify"},
    {"text.line.first.and.arrowtriangle.forward", "sort-numeric-down"},
    {"text.quote", "quote"},
    {"text.viewfinder", "textarea-t"},
    {"text.word.spacing", "distribute-horizontal"},
    {"textformat", "fonts"},
    {"textformat.size.larger", "type-bold"},
    {"textformat.size.smaller", "type"},
    {"thermometer.medium", "thermometer-half"},
    {"timeline.selection", "scissors"},
    {"timer", "stopwatch"},
    {"tornado", "tornado"},
    {"tortoise.fill", "rewind-fill"},
    {"trash", "trash"},
    {"trash.fill", "trash-fill"},
    {"trash.slash", "trash3-fill"},
    {"tray", "inbox"},
    {"tray.2", "inboxes"},
    {"tray.and.arrow.down", "inbox"},
    {"tray.and.arrow.down.fill", "inbox-fill"},
    {"tray.and.arrow.up", "box-arrow-up"},
    {"tray.full", "inbox-fill"},
    {"tray.full.fill", "inbox-fill"},
    {"triangle.fill", "triangle-fill"},
    {"video", "camera-video"},
    {"video.badge.ellipsis", "person-video"},
    {"video.fill", "camera-video-fill"},
    {"video.slash", "camera-video-off"},
    {"viewfinder", "bounding-box-circles"},
    {"wand.and.rays", "magic"},
    {"wand.and.sparkles", "magic"},
    {"wand.and.stars", "magic"},
    {"water.waves", "water"},
    {"waveform", "soundwave"},
    {"waveform.and.magnifyingglass", "soundwave"},
    {"waveform.path.ecg", "activity"},
    {"web.camera", "webcam"},
    {"web.camera.fill", "webcam-fill"},
    {"wifi", "wifi"},
    {"wifi.slash", "wifi-off"},
    {"wind", "wind"},
    {"wrench", "wrench"},
    {"wrench.and.screwdriver", "tools"},
    {"wrench.and.screwdriver.fill", "tools"},
    {"xmark", "x-lg"},
    {"xmark.circle", "x-circle"},
    {"xmark.circle.fill", "x-circle-fill"},
    {"xmark.octagon", "x-octagon"},
    {"xmark.octagon.fill", "x-octagon-fill"},
    {"xmark.square", "x-square"},
    {"z.square", "square"},
};

// Lookups go through this hash rather than the array, so a row's place in the table has no effect
// on what is found. The reference stays good for the whole run, as the table is a static that is
// not changed once built.
const QHash<QString, QString>& lookUp() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> entries;
        // Inserting a symbol a second time would replace the first, so of two rows with one name
        // the later would win.
        for (const SymbolEntry& entry : symbolTable)
            entries.insert(QString::fromLatin1(entry.symbol), QString::fromLatin1(entry.icon));
        return entries;
    }();
    return table;
}

// Parsed SVGs by path: reading and parsing a file costs far more than drawing it, and a sheet full of
// rows asks for the same few symbols in many sizes and colours. A file that does not load is
// remembered as null. Main thread only, as all painting is.
QSvgRenderer* rendererFor(const QString& path) {
    // Shared pointers let a null stand for a file that did not load, and keep each renderer at its
    // address when the hash grows, so a pointer handed out earlier stays good.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    const auto found = renderers.constFind(path);
    // A remembered failure ends here as well and returns null without touching the disk, so a file
    // put in place after the first request is not noticed during this run.
    if (found != renderers.constEnd())
        return found->get();
    std::shared_ptr<QSvgRenderer> renderer;
    if (QFile::exists(path)) {
        renderer = std::make_shared<QSvgRenderer>();
        // Loading and validity are both required; on failure the renderer is dropped but the null
        // is still stored below. On success the aspect ratio is kept, so a drawing that is not
        // square is fitted into the square image instead of being stretched.
        if (!renderer->load(path) || !renderer->isValid())
            renderer.reset();
        else
            renderer->setAspectRatioMode(Qt::KeepAspectRatio);
    }
    renderers.insert(path, renderer);
    return renderer.get();
}

// The icon's shape at a size, drawn in black on clear: what is costly to make, and alike for every
// colour it is tinted with.
QImage drawShape(QSvgRenderer& renderer, int pixels) {
    // Premultiplied alpha is the form QPainter blends in directly, and a QImage, unlike a QPixmap,
    // may be painted on outside the main thread, which drawAhead relies on.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds whatever its memory held, and the drawing covers only part of it, so it
    // has to be cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return image;
}

// Where a symbol's drawing lies in `folder`.
QString shapePath(const QString& folder, const QString& icon) {
    // With the default folder, "trash" becomes /usr/share/bootstrap-icons/svg/trash.svg. Whether
    // the file exists is left to those who load it.
    return folder + QLatin1Char('/') + icon + QStringLiteral(".svg");
}

// The key for a prepared shape, such as ".../trash.svg|32". It holds no colour, since the shape is
// tinted later, and it uses the path rather than the symbol, so two symbols with the same icon
// share one shape.
QString shapeKey(const QString& path, int pixels) {
    return path + QLatin1Char('|') + QString::number(pixels);
}

// A shape asked for ahead of its first paint. Whoever moves it on from `queued` first draws it: a worker,
// which then fulfils `image`, or the paint, which finds it still waiting its turn and draws it there
// rather than wait for a worker to come round to it; on a busy machine that wait was a wait for the
// worker's turn on a processor as well.
struct PreparedShape {
    // The stage leaves `queued` once and never moves again. A finished shape therefore still reads
    // `drawing`: a later claim by the paint fails and it goes on to `image`, which is ready by
    // then.
    enum Stage { queued, drawing, taken };
    std::atomic<int> stage{queued};
    // Fulfilled only by the worker that claimed the shape. Once the paint has taken it the promise
    // stays unfulfilled, which is why the paint removes the entry at once: nobody may be left to
    // wait on it.
    std::promise<QImage> promise;
    // Shared, because the same shape is read again for each further colour and a plain future
    // gives its value only once. It must stay below `promise`, as members are initialised in the
    // order they are declared.
    std::shared_future<QImage> image = promise.get_future().share();

    // Returns true to exactly one caller, even when a worker and the paint try in the same moment;
    // the other gets false and must leave the drawing alone.
    bool claim(Stage by) {
        // A local copy is needed because compare_exchange_strong writes the stage it found into it
        // when the exchange fails.
        int expected = queued;
        return stage.compare_exchange_strong(expected, by);
    }
};

// Shapes asked for ahead of their first paint, by path and size, drawn on workers meanwhile. A shape
// whose file does not load comes back null, and the paint then takes the usual way. Main thread only.
QHash<QString, std::shared_ptr<PreparedShape>>& preparedShapes() {
    // Entries stay after a successful paint, so another colour, or a pixmap dropped from the
    // cache, can reuse the shape. They go when a paint draws the shape itself or gives up waiting,
    // and all together in finishShapes.
    static QHash<QString, std::shared_ptr<PreparedShape>> shapes;
    return shapes;
}

// Its own workers: the application's pool may be busy with long tasks (stores loading) just as a window
// is built. The pool itself is left to the end of the process; its work ends with the application
// object (finishShapes).
QThreadPool& shapeWorkers() {
    // Held by a pointer that is never deleted, so no static destructor waits for a thread after
    // the application has gone.
    static QThreadPool* workers = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(2);
        // Kept for the whole run: a window built later would otherwise start them again on the main
        // thread, and two idle threads cost next to nothing.
        pool->setExpiryTimeout(-1);
        return pool;
    }();
    return *workers;
}

// Set while the application object goes: a worker that has read its file by then draws nothing.
std::atomic<bool> closing{false};

// The application whose going ends the workers' work; null until something is prepared under it.
const QCoreApplication* guardedApplication = nullptr;

// Drawing a shape touches the application's fonts and platform, which its destructor takes apart: so
// the work ends first, from the destructor's post-routines, which run before anything is taken down.
// What has not started is dropped; what is drawing is waited for, with a bound, as one held up
// reading its file must not hold the exit; it sees `closing` once the read comes back.
void finishShapes() {
    // Set before the queue is emptied, so that a worker in the middle of a read already finds it
    // when the read returns, and the wait below is short.
    closing = true;
    // Removes only tasks that have not started. Their shapes are never fulfilled, which does no
    // harm as the table is emptied below.
    shapeWorkers().clear();
    // Waits at most two seconds and returns false if a worker is still busy then. The exit goes on
    // in that case, with a warning.
    if (!shapeWorkers().waitForDone(2000))
        qWarning("A symbol worker was still reading its file when the application ended.");
    // A worker still running holds its own shared pointer to its shape, so emptying the table does
    // not free anything under it.
    preparedShapes().clear();
    // Makes the next prepare under a new application register this routine again and lift
    // `closing`, even if that object has the same address as the old one.
    guardedApplication = nullptr;
}

// The shape of the SVG at `path`, drawn at `pixels`, on a worker; null when the file does not load or
// the application is going.
QImage drawAhead(const QString& path, int pixels) {
    // The file is read in full before anything is parsed, so that the slow part, the read, is over
    // when `closing` is looked at. Everything used here is local to the call apart from that flag.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.readAll();
    // Must come after the read and before the renderer: parsing and drawing are what may not run
    // while the application is being taken apart.
    if (closing)
        return {};
    // A renderer of its own: the paint's parsed ones belong to the main thread.
    QSvgRenderer renderer;
    // The null image still fulfils the promise, so a paint that waits is released at once and
    // tries the file itself through rendererFor.
    if (!renderer.load(content) || !renderer.isValid())
        return {};
    // The same setting as in rendererFor; without it a shape drawn ahead could differ from one
    // drawn by the paint.
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    return drawShape(renderer, pixels);
}

// Names asked for that the table lacks. As a set it holds each name once however often it is
// painted, and it grows for the whole run. Used by pixmap and unmappedRequests without a lock, so
// on one thread only.
QSet<QString>& unmapped() {
    static QSet<QString> names;
    return names;
}

// Main thread only, as all painting is.
QSet<QString>& unprepared() {
    // Symbols with their pixel size, such as "trash 20px", that pixmap had to make without a
    // prepared entry. It fills until takeUnpreparedDraws empties it.
    static QSet<QString> draws;
    return draws;
}

// Replaces zero, negative, infinite and NaN values with `fallback`, which is returned unchecked.
// Callers put an upper bound on the result themselves.
qreal sane(qreal value, qreal fallback) {
    return std::isfinite(value) && value > 0 ? value : fallback;
}

// A ring in the middle of a square, drawn in logical units. At a side of 24 the line is 2 wide and
// the ring 16.8 across, starting 3.6 from the edges; below a side of 12 the line stays 1 wide so
// that it does not fade away.
void paintFallback(QPainter& painter, qreal side, const QColor& color) {
    QPen pen(color);
    pen.setWidthF(std::max(1.0, side / 12));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal diameter = side * 0.7;
    painter.drawEllipse(QRectF((side - diameter) / 2, (side - diameter) / 2, diameter, diameter));
}

} // namespace

// The folder the bootstrap-icons SVGs are looked for in. Nothing here checks that it exists; when
// it does not, symbols come out as the fallback ring.
QString KitSymbols::defaultFolder() {
    return QStringLiteral("/usr/share/bootstrap-icons/svg");
}

// Gives an empty string for a name the table lacks. prepare and pixmap both take that as having no
// icon, and no file is looked for.
QString KitSymbols::iconName(QStringView symbol) {
    return lookUp().value(symbol.toString());
}

// Sorted because a QSet has no fixed order. The record is kept, so each call returns everything
// gathered since the start.
QStringList KitSymbols::unmappedRequests() {
    QStringList names = unmapped().values();
    names.sort();
    return names;
}

// Hands the record over and clears it, so a second call straight after returns an empty list. The
// values are copied out before the set is emptied.
QStringList KitSymbols::takeUnpreparedDraws() {
    QStringList draws = unprepared().values();
    unprepared().clear();
    draws.sort();
    return draws;
}

// The symbols the table knows, whether or not their files are present; sorted, since the hash
// gives its keys in no fixed order.
QStringList KitSymbols::symbolNames() {
    QStringList names = lookUp().keys();
    names.sort();
    return names;
}

// A symbol is a fifth larger than the font it stands beside: 20 pixels give 24. A size that is
// zero, negative or not finite counts as 13 and gives 15.6.
qreal KitSymbols::sideForFont(qreal fontPixels) {
    return sane(fontPixels, 13) * 1.2;
}

// Queues a shape so that a later pixmap call finds it drawn. It helps only if that call comes to
// the same folder, icon and pixel size; the colour does not matter. Asking again for a shape
// already in the table does nothing. Main thread only, as it changes the table without a lock.
void KitSymbols::prepare(QStringView symbol, qreal side, qreal devicePixelRatio, const QString& folder) {
    // Only under a living application: its going is what ends the work (finishShapes).
    const QCoreApplication* application = QCoreApplication::instance();
    // Outside an application's life the post-routine would not come to end the work, so nothing is
    // started and the paint draws the shape as usual.
    if (!application || QCoreApplication::closingDown())
        return;
    const QString icon = iconName(symbol);
    if (icon.isEmpty())
        return;
    const qreal size = std::min(sane(side, 1), 4096.0);
    // Without a usable ratio the application's own is taken, or 1 when there is no GUI
    // application.
    const qreal ratio = std::min(sane(devicePixelRatio, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0), 8.0);
    // Has to be worked out exactly as in pixmap, or the keys differ and the prepared shape is
    // never found. A side of 17.5 at a ratio of 1.5 is 26.25 and becomes 27 pixels. The two upper
    // bounds keep the product at 32768 or less, well within an int.
    const int pixels = std::max(1, static_cast<int>(std::ceil(size * ratio)));
    const QString path = shapePath(folder, icon);
    const QString key = shapeKey(path, pixels);
    if (preparedShapes().contains(key))
        return;
    // True for the first shape under each application, so the post-routine is registered once for
    // it and not once for every symbol. `closing` has to be lifted before the first task starts,
    // or that task would return null.
    if (guardedApplication != application) {
        guardedApplication = application;
        closing = false;
        qAddPostRoutine(finishShapes);
    }
    // The table and the task share ownership: the paint may erase the entry while the worker is
    // still drawing, and the shape lives until the worker is done with it.
    auto shape = std::make_shared<PreparedShape>();
    preparedShapes().insert(key, shape);
    // Everything is captured by value, as the task outlives this call. It works on its shape alone
    // and never touches the table, which belongs to the main thread. If the paint was first, the
    // claim fails and the task ends without drawing.
    shapeWorkers().start([shape, path, pixels] {
        if (shape->claim(PreparedShape::drawing))
            shape->promise.set_value(drawAhead(path, pixels));
    });
}

// Draws the symbol centred in `rect` at `side`, without scaling or clipping it to the rectangle; a
// side larger than the rectangle reaches beyond it.
void KitSymbols::paint(QPainter& painter, const QRectF& rect, QStringView symbol, qreal side,
                       const QColor& color, const QString& folder) {
    // Bounded here as well as in pixmap, so that the square drawn into has the same side as the
    // one the image was made for.
    const qreal size = std::min(sane(side, 1), 4096.0);
    // The image is made for the pixel ratio of the device painted on, which keeps it sharp on a
    // scaled screen; a painter without a device counts as 1.
    const QPixmap image =
        pixmap(symbol, size, color, painter.device() ? painter.device()->devicePixelRatioF() : 1.0, folder);
    // In a rectangle 40 by 20 at the origin, a side of 16 puts the corner at (12, 2).
    const QPointF topLeft(rect.center().x() - size / 2, rect.center().y() - size / 2);
    // The source is given in the image's own pixels and the target in logical units, so the size
    // on screen comes from `size` and not from the ratio stored in the pixmap.
    painter.drawPixmap(QRectF(topLeft, QSizeF(size, size)), image, QRectF(image.rect()));
}

// The one place where images are made; paint goes through it too. The order is the pixmap cache,
// then a prepared shape, then the parsed SVG, then the ring. Main thread only, for the static
// tables it uses.
QPixmap KitSymbols::pixmap(QStringView symbol, qreal side, const QColor& color, qreal devicePixelRatio,
                           const QString& folder) {
    const qreal size = std::min(sane(side, 1), 4096.0);
    const qreal ratio = std::min(sane(devicePixelRatio, 1), 8.0);
    // Noted before the cache is asked, so a name without an icon is recorded even when its ring is
    // already cached.
    if (!lookUp().contains(symbol.toString()))
        unmapped().insert(symbol.toString());
    const int pixels = std::max(1, static_cast<int>(std::ceil(size * ratio)));
    // All that changes the picture is in the key: folder, symbol, pixel size and colour. The
    // colour is written with its alpha as eight hex digits, so opaque red is "ffff0000" and the
    // same red at another opacity gets its own pixmap.
    const QString key = QStringLiteral("talvorn-symbol|%1|%2|%3|%4")
                            .arg(folder, symbol.toString())
                            .arg(pixels)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap cached;
    // A hit ends the call here, so prepared shapes are used and unprepared draws noted only when a
    // pixmap has to be made.
    if (QPixmapCache::find(key, &cached))
        return cached;

    const QString icon = iconName(symbol);
    const QString path = shapePath(folder, icon);
    QImage image;
    if (!icon.isEmpty()) {
        // The iterator stays good until the erase below, as nothing changes the table in between;
        // workers do not touch it.
        const auto prepared = preparedShapes().find(shapeKey(path, pixels));
        if (prepared != preparedShapes().end()) {
            // An own reference, so the shape outlives its entry when the entry is erased.
            const std::shared_ptr<PreparedShape> shape = *prepared;
            // One no worker has begun is drawn here. One being drawn is waited for, as drawing it here
            // as well would take longer; but not for long, and only once: a paint must not hang on a
            // worker that is held up.
            if (!shape->claim(PreparedShape::taken) &&
                shape->image.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready)
                image = shape->image.get();
            else
                preparedShapes().erase(prepared);
        } else {
            // Noted for an icon with no entry in the table at this size: it was never prepared, or
            // an earlier paint removed it.
            unprepared().insert(QStringLiteral("%1 %2px").arg(symbol).arg(pixels));
        }
        // Still null when the paint claimed the shape, the wait ran out, the worker could not load
        // the file, or nothing was prepared. All four come to the same draw on this thread, from
        // the parsed SVG.
        if (image.isNull()) {
            if (QSvgRenderer* renderer = rendererFor(path))
                image = drawShape(*renderer, pixels);
        }
    }
    // Null by now means there is no icon for the name or its file does not load; the ring in the
    // other branch covers both.
    if (!image.isNull()) {
        // The SVGs draw in currentColor, which the renderer takes as black: tint what was drawn. The
        // prepared shape is shared, so the tint goes on a copy.
        image.detach();
        // The painter lives in this block only, so it has finished with the image before the image
        // is turned into a pixmap.
        QPainter painter(&image);
        // SourceIn keeps the alpha already there and takes the colour from the fill: a black edge
        // pixel covered by half becomes half-covered red under opaque red, and clear pixels stay
        // clear. A colour with alpha of its own thins the whole shape.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    } else {
        image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The ring is measured in logical units, so the painter is scaled to pixels: a side of 16
        // at a ratio of 2 fills the 32-pixel image.
        painter.scale(ratio, ratio);
        paintFallback(painter, size, color);
    }
    QPixmap result = QPixmap::fromImage(image);
    // Tells Qt how many pixels make a logical unit, so a 32-pixel image made at a ratio of 2
    // counts as 16 wide where it is laid out. Set before the insert, so that cached copies carry
    // it.
    result.setDevicePixelRatio(ratio);
    // The ring is cached like any other picture, so a missing file costs no new drawing while its
    // entry lasts. The cache may drop entries when it is full; the next call then makes the pixmap
    // again.
    QPixmapCache::insert(key, result);
    return result;
}

} // namespace talvorn
