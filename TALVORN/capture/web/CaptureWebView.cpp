/*
 * Lets a user load a web page, try it in a live preview and save a picture of it. The controls and
 * the preview work on one session: they write the address, device, look and pointer or key input
 * into it, and its changed signal makes both re-read its state. The preview maps widget positions
 * to page pixels and back, and asks for frames no larger than it can show. A capture passes from
 * the session as PNG bytes to the coordinator, which stores it, and only after a successful store
 * does the done callback run.
 */
#include "TALVORN/capture/web/CaptureWebView.h"

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/web/CaptureWebSession.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShadowPainter.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHideEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace talvorn {

namespace {

// The position in this list is the id of the look's button, and the string itself is what the
// session is given and compared with. Changing the order is harmless, but a changed spelling must
// suit the session too.
const QStringList lookNames{QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")};

QString viewportSymbol(CaptureWebViewport viewport) {
    switch (viewport) {
    case CaptureWebViewport::desktop: return QStringLiteral("desktopcomputer");
    case CaptureWebViewport::tablet: return QStringLiteral("ipad");
    case CaptureWebViewport::phone: return QStringLiteral("iphone");
    }
    // Reached only by a value outside the three enumerators, such as a bad cast from a button id.
    return QStringLiteral("desktopcomputer");
}

// The colour and pixel ratio are read once, at the call, so an icon made here keeps them if the
// palette or the screen changes later.
QIcon symbolIcon(const QWidget& widget, const QString& symbol, qreal side) {
    return QIcon(KitSymbols::pixmap(symbol, side, widget.palette().color(QPalette::ButtonText), widget.devicePixelRatioF()));
}

const QString emptyText = QStringLiteral("Type an address and press Return. The page opens in a private session. "
                                         "Your browser's logins and cookies aren't used.");

} // namespace

CaptureWebPreview::CaptureWebPreview(CaptureWebSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_empty(new V2Empty(QStringLiteral("globe"), emptyText, nullptr, this))
    , m_spin(new QTimer(this)) {
    setAccessibleName(tr("Page preview"));
    // Hover reaches the page too: menus that open under the pointer open in the preview.
    setMouseTracking(true);
    // A click into the page takes the keyboard, so a field clicked in the preview can be typed into.
    // Tab still moves between the sheet's controls: a keyboard user is never held in the page.
    setFocusPolicy(Qt::ClickFocus);
    // Twelve steps of 80 ms make one turn of the spinner in 960 ms.
    m_spin->setInterval(80);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_spinStep = (m_spinStep + 1) % 12;
        update();
    });
    connect(&m_session, &CaptureWebSession::changed, this, [this] { refresh(); });
    // A new frame changes nothing outside the page, so only that part is repainted. With no page
    // the rectangle is empty and the update does nothing.
    connect(&m_session, &CaptureWebSession::frameChanged, this, [this] { update(pageRect()); });
    // No signal has come from the session yet, so the first state is read by hand.
    refresh();
}

QRect CaptureWebPreview::pageRect() const {
    if (!m_session.loaded() && !m_session.loading())
        return {};
    // Laid out at the device's size, scaled whole into the box and centred, as the page will be captured.
    const QSizeF device = viewportSize(m_session.viewport());
    const QSizeF box = size();
    // The width that would fill the height is taken unless the box is narrower. A 400 × 800 device
    // in a 600 × 400 box gives min(400 × 400 / 800, 600) = 200 wide and 200 × 800 / 400 = 400
    // high, with 200 free on the left.
    const qreal width = std::min(box.height() * device.width() / device.height(), box.width());
    const qreal height = width * device.height() / device.width();
    return QRectF((box.width() - width) / 2, (box.height() - height) / 2, width, height).toRect();
}

QString CaptureWebPreview::status() const {
    // Capturing is tested first, so its text wins when the session is loading as well.
    if (m_session.capturing())
        return tr("Capturing the page…");
    if (m_session.loading())
        return tr("Loading the page…");
    return {};
}

QSize CaptureWebPreview::frameBound() const {
    // The bound is in device pixels, unlike the widget's own coordinates: a page drawn at 300 ×
    // 200 on a screen of ratio 2 gives 600 × 400. While no page is shown, the whole widget is the
    // bound.
    const QSize page = pageRect().isEmpty() ? size() : pageRect().size();
    return (QSizeF(page) * devicePixelRatioF()).toSize();
}

// Runs on every change of the session, so each step must be harmless when repeated.
void CaptureWebPreview::refresh() {
    const bool page = m_session.loaded() || m_session.loading();
    m_empty->setVisible(!page);
    if (!page) {
        // The session's reason for having no page, if it gives one, takes the place of the usual
        // hint.
        const auto reason = m_session.unavailableReason();
        m_empty->textView()->setText(reason.value_or(emptyText));
    }
    // The timer is started only when idle. Starting a running QTimer begins its interval again, so
    // changes arriving faster than every 80 ms would hold the spinner still.
    if (status().isEmpty())
        m_spin->stop();
    else if (!m_spin->isActive())
        m_spin->start();
    // The page rectangle depends on the device and the load state, so the bound is sent again
    // here. A hidden preview sends nothing; showEvent catches up.
    if (isVisible())
        m_session.setPreviewing(true, frameBound());
    update();
}

void CaptureWebPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_empty->setGeometry(rect().adjusted(24, 24, -24, -24));
    if (isVisible())
        m_session.setPreviewing(true, frameBound());
}

void CaptureWebPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Resizes and session changes that came while hidden sent no bound, so the present one goes
    // out now.
    m_session.setPreviewing(true, frameBound());
}

void CaptureWebPreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_session.setPreviewing(false);
}

std::optional<QPointF> CaptureWebPreview::pagePoint(QPointF at) const {
    const QRect page = pageRect();
    // The empty check also keeps the division below from meeting a zero width.
    if (page.isEmpty() || !QRectF(page).contains(at))
        return std::nullopt;
    // One factor serves both axes, because pageRect keeps the device's proportions. With a
    // 400-wide device drawn 200 wide from x = 200, the factor is 2 and a pointer at x = 250 lands
    // on page pixel (250 − 200) × 2 = 100.
    const qreal scale = qreal(viewportSize(m_session.viewport()).width()) / page.width();
    return (at - page.topLeft()) * scale;
}

void CaptureWebPreview::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to the base class, which leaves the event unaccepted so that a parent
    // widget can have it.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (const auto at = pagePoint(event->position()))
        m_session.point(platform::WebPage::Pointer::press, *at);
}

void CaptureWebPreview::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    if (const auto at = pagePoint(event->position()))
        m_session.point(platform::WebPage::Pointer::release, *at);
}

void CaptureWebPreview::mouseMoveEvent(QMouseEvent* event) {
    if (const auto at = pagePoint(event->position()))
        m_session.point(platform::WebPage::Pointer::move, *at);
}

void CaptureWebPreview::wheelEvent(QWheelEvent* event) {
    // A point found here also means that the page rectangle is not empty, so its width can be
    // divided by further down.
    const auto at = pagePoint(event->position());
    if (!at)
        return QWidget::wheelEvent(event);
    // A wheel notch (120) scrolls about 100 pixels of the page, as a browser does; a touchpad's own
    // distance is taken as it comes, in the page's pixels.
    const qreal scale = qreal(viewportSize(m_session.viewport()).width()) / pageRect().width();
    // The pixel distance is preferred and is in widget pixels, hence the scale: 10 pixels at a
    // factor of 2 become 20. Only without one is the angle used, where 120 becomes 100.
    const QPointF distance = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) * scale
                                                           : QPointF(event->angleDelta()) * (100.0 / 120.0);
    // Qt counts turning the wheel away from the user as positive, and the session gets the
    // opposite sign: a notch towards the user, −120, is passed as +100.
    m_session.point(platform::WebPage::Pointer::wheel, *at, -distance);
    event->accept();
}

namespace {

// The keys that edit or move in a page's field go to the page by name, with the Windows key code its
// scripts read; everything else that types goes as its text.
struct NamedKey {
    int qtKey;
    const char* name;
    int code;
    // What the key types into the page: a carriage return for the two Enter keys, empty for keys
    // that only edit or move.
    const char* text;
};
constexpr NamedKey namedKeys[] = {
    {Qt::Key_Return, "Enter", 13, "\r"}, {Qt::Key_Enter, "Enter", 13, "\r"},
    {Qt::Key_Backspace, "Backspace", 8, ""}, {Qt::Key_Delete, "Delete", 46, ""},
    {Qt::Key_Left, "ArrowLeft", 37, ""},  {Qt::Key_Up, "ArrowUp", 38, ""},
    {Qt::Key_Right, "ArrowRight", 39, ""}, {Qt::Key_Down, "ArrowDown", 40, ""},
    {Qt::Key_Home, "Home", 36, ""},        {Qt::Key_End, "End", 35, ""},
    {Qt::Key_PageUp, "PageUp", 33, ""},    {Qt::Key_PageDown, "PageDown", 34, ""},
};

// Both the shortcut override and the key press ask this table, so a key claimed in the first is
// also sent in the second. Tab is absent, which leaves it to move the focus.
const NamedKey* namedKey(int qtKey) {
    for (const NamedKey& key : namedKeys)
        if (key.qtKey == qtKey)
            return &key;
    return nullptr;
}

// A chord (Ctrl+W, Alt+F4…) is the desktop's or the sheet's, never typing; Escape stays the sheet's.
bool typesText(const QKeyEvent* event) {
    // Tab and Escape do carry text, but a control character, which isPrint refuses. Shift is not
    // among the refused modifiers, since capitals need it.
    const QString text = event->text();
    return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !text.isEmpty()
        && text.at(0).isPrint();
}

} // namespace

bool CaptureWebPreview::event(QEvent* event) {
    // While the page has the keyboard its editing keys are its own, as a text field's are: Backspace
    // or an arrow must not reach a window shortcut first.
    if (event->type() == QEvent::ShortcutOverride && !pageRect().isEmpty()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A named key is claimed whatever modifiers are held, while a text key is claimed only
        // without a chord: Ctrl+Left goes to the page, Ctrl+W does not.
        if (namedKey(key->key()) || typesText(key)) {
            // Accepting the override tells Qt to deliver the key as an ordinary press instead of
            // trying it as a shortcut; keyPressEvent then sends it.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void CaptureWebPreview::keyPressEvent(QKeyEvent* event) {
    if (pageRect().isEmpty())
        return QWidget::keyPressEvent(event);
    const Qt::KeyboardModifiers held = event->modifiers();
    // Each held modifier sets its own bit, so they add up: Ctrl with Shift gives 2 + 8 = 10.
    int modifiers = 0;
    if (held & Qt::AltModifier)
        modifiers |= 1;
    if (held & Qt::ControlModifier)
        modifiers |= 2;
    if (held & Qt::MetaModifier)
        modifiers |= 4;
    if (held & Qt::ShiftModifier)
        modifiers |= 8;
    // Named keys come before the text test, which would turn Return away because its text is not
    // printable.
    if (const NamedKey* key = namedKey(event->key())) {
        m_session.key({QString::fromLatin1(key->text), QString::fromLatin1(key->name), key->code, modifiers});
        event->accept();
        return;
    }
    if (!typesText(event))
        return QWidget::keyPressEvent(event);
    // Plain text goes without name, code or modifiers: Shift has already done its work in the
    // text, as in "A" for Shift+A.
    m_session.key({event->text(), {}, 0, 0});
    event->accept();
}

// Paints from back to front: the well, the page's shadow, the frame and, while there is a status,
// the capsule on top.
void CaptureWebPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QColor well = V3Palette::track().resolve(appearance);
    well.setAlphaF(0.6f);
    painter.fillPath(KitShapes::continuousRoundedRect(rect(), 14), well);

    const QRect page = pageRect();
    if (!page.isEmpty()) {
        // Drawn before the clip is set, since the shadow lies outside the page and would be cut
        // away. It is moved 3 pixels down.
        KitShadowPainter::paint(painter, page.translated(0, 3), 8, 8, QColor(0, 0, 0, 31));
        // Saving and restoring confines the clip to the frame; otherwise the capsule would be cut
        // to the page's outline too.
        painter.save();
        painter.setClipPath(KitShapes::continuousRoundedRect(page, 8));
        const QImage& frame = m_session.previewFrame();
        // A page can be loading before its first frame has come, and then stands as a white sheet.
        if (frame.isNull())
            painter.fillRect(page, Qt::white);
        else
            painter.drawImage(QRectF(page), frame);
        painter.restore();
    }

    const QString text = status();
    if (text.isEmpty())
        return;
    QFont font = painter.font();
    font.setPointSizeF(12);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int spinner = 14;
    // Margin, spinner, gap, text and margin: a text 100 wide gives 16 + 14 + 8 + 100 + 16 = 154.
    // The text must be measured with the font set just above, or it would not fit.
    const int width = 16 + spinner + 8 + metrics.horizontalAdvance(text) + 16;
    const int height = 12 + std::max(spinner, metrics.height()) + 12;
    const QRect capsule(rect().center().x() - width / 2, rect().center().y() - height / 2, width, height);
    QColor material = V3Palette::surface().resolve(appearance);
    material.setAlphaF(0.88f);
    painter.fillPath(KitShapes::capsule(capsule), material);
    // Twelve spokes, the brightest turning round.
    const QPointF middle(capsule.left() + 16 + spinner / 2.0, capsule.center().y() + 0.5);
    QColor ink = palette().color(QPalette::WindowText);
    for (int i = 0; i < 12; ++i) {
        painter.save();
        painter.translate(middle);
        painter.rotate(30.0 * i);
        QColor spoke = ink;
        // Strength rises from 0.15 to 1 round the circle. At step 0 spoke 11 is the brightest; at
        // step 1 it is spoke 0, since (0 − 1 + 12) % 12 = 11. Adding 12 keeps the remainder from
        // going negative.
        spoke.setAlphaF(float(0.15 + 0.85 * ((i - m_spinStep + 12) % 12) / 11.0));
        painter.setPen(QPen(spoke, 1.6, Qt::SolidLine, Qt::RoundCap));
        // With a spinner of 14 the spoke runs from 3.5 to 7 pixels above the centre, before the
        // rotation carries it to its place.
        painter.drawLine(QPointF(0, -spinner / 4.0), QPointF(0, -spinner / 2.0));
        painter.restore();
    }
    painter.setPen(ink);
    painter.drawText(QRect(capsule.left() + 16 + spinner + 8, capsule.top(), width - 16 - spinner - 8, height),
                     Qt::AlignVCenter | Qt::AlignLeft, text);
}

CaptureWebView::CaptureWebView(CaptureCoordinator& capture, platform::WebPages& pages,
                               platform::Appearance* appearance, QWidget* parent, std::function<void()> done)
    : QWidget(parent)
    , m_capture(capture)
    , m_done(std::move(done)) {
    // Made before the controls, which read their first values from it, and owned by the view as
    // its child.
    m_session = new CaptureWebSession(
        CaptureWebSession::Dependencies{pages, {}, [appearance] {
                                            // The session gets a function rather than a value, so
                                            // each call reads the desktop's colour scheme as it is
                                            // at that moment.
                                            return appearance
                                                   && appearance->current().colorScheme == platform::ColorScheme::dark;
                                        }},
        this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(8);
    // The controls are made without a parent; they get one when their row joins the view's layout.
    m_address = new QLineEdit;
    m_address->setPlaceholderText(
        tr("Website address, such as %1").arg(CaptureWebSession::exampleDomain));
    m_address->setMinimumHeight(34);
    m_address->setAccessibleName(tr("Website address"));
    m_address->addAction(
        QIcon(KitSymbols::pixmap(u"globe", 14, palette().color(QPalette::PlaceholderText), devicePixelRatioF())),
        QLineEdit::LeadingPosition);
    m_load = new QPushButton(symbolIcon(*this, QStringLiteral("arrow.clockwise"), 14), tr("Load"));
    addressRow->addWidget(m_address, 1);
    addressRow->addWidget(m_load);
    column->addLayout(addressRow);

    m_options = new QWidget;
    // A flow: where the sheet is narrow or the desktop's text large, the choices go on to a second row
    // rather than being squeezed below their words.
    auto* options = new DSFlow(8, std::nullopt, m_options);
    options->setContentsMargins(0, 0, 0, 0);
    m_viewports = new QButtonGroup(this);
    for (CaptureWebViewport viewport : allCaptureWebViewports()) {
        auto* chip = new QPushButton(symbolIcon(*this, viewportSymbol(viewport), 13), rawValue(viewport));
        chip->setCheckable(true);
        chip->setChecked(viewport == m_session->viewport());
        // The enumerator's number serves as the button's id, and the click handler casts it back.
        // The group is exclusive by default, so checking one chip releases the others.
        m_viewports->addButton(chip, int(viewport));
        options->addWidget(chip);
    }
    m_size = new QLabel;
    options->addWidget(m_size);
    m_looks = new QButtonGroup(this);
    for (int i = 0; i < lookNames.size(); ++i) {
        auto* look = new QPushButton(lookNames[i]);
        look->setCheckable(true);
        look->setChecked(lookNames[i] == m_session->appearance());
        look->setToolTip(tr("Light or dark look, for pages that offer both"));
        m_looks->addButton(look, i);
        options->addWidget(look);
    }
    column->addWidget(m_options);

    m_preview = new CaptureWebPreview(*m_session);
    // Room for the page's look at a glance; the sheet gives it more where the screen has it.
    m_preview->setMinimumHeight(240);
    column->addWidget(m_preview, 1);

    m_issueRow = new QVBoxLayout;
    m_issueRow->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_issueRow);

    auto* captureRow = new QHBoxLayout;
    captureRow->setSpacing(12);
    m_fullPage = new QCheckBox(tr("Entire page"));
    // Set before the toggled signal is connected, so the session's own value is not written back
    // to it.
    m_fullPage->setChecked(m_session->fullPage());
    m_fullPageNote = new QLabel;
    // A doubled ampersand shows as one in a button's text, where a single one would mark a
    // shortcut letter. The accessible name is plain text and needs just one.
    m_captureButton = new QPushButton(symbolIcon(*this, QStringLiteral("camera.viewfinder"), 14), tr("Capture && Edit"));
    m_captureButton->setAccessibleName(tr("Capture & Edit"));
    m_captureButton->setDefault(true);
    // Not ready: drawn at half strength, so the state reads at a glance.
    m_captureFade = new QGraphicsOpacityEffect(m_captureButton);
    m_captureButton->setGraphicsEffect(m_captureFade);
    captureRow->addWidget(m_fullPage);
    captureRow->addWidget(m_fullPageNote);
    captureRow->addStretch(1);
    captureRow->addWidget(m_captureButton);
    column->addLayout(captureRow);

    // textEdited reports only what the user types. The setText in refresh therefore never comes
    // back to the session as a new address.
    connect(m_address, &QLineEdit::textEdited, this, [this](const QString& text) { m_session->setAddress(text); });
    // Return loads and goes no further: the sheet around the view takes a Return that reaches it as Done.
    m_address->installEventFilter(this);
    connect(m_load, &QPushButton::clicked, this, [this] { m_session->load(); });
    connect(m_viewports, &QButtonGroup::idClicked, this,
            [this](int id) { m_session->setViewport(CaptureWebViewport(id)); });
    connect(m_looks, &QButtonGroup::idClicked, this, [this](int id) { m_session->setAppearance(lookNames.value(id)); });
    connect(m_fullPage, &QCheckBox::toggled, this, [this](bool on) { m_session->setFullPage(on); });
    connect(m_captureButton, &QPushButton::clicked, this, [this] { startCapture(); });
    connect(m_session, &CaptureWebSession::changed, this, [this] { refresh(); });
    refresh();
}

// The session is a child, deleted only afterwards by the base class, so it can still be told to
// stop here.
CaptureWebView::~CaptureWebView() { stopAll(); }

bool CaptureWebView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_address && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The Enter key of the number pad carries the keypad modifier, so that one is let through.
        // Return with Shift, Ctrl or another modifier is left to the field.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier)) {
            m_session->load();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CaptureWebView::stopAll() {
    m_session->cancelCapture();
    m_session->stop();
}

// A spontaneous hide comes from the window system, as when the window is minimised, and leaves the
// capture and the loading running.
void CaptureWebView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A sheet closed or put away mid-capture stores nothing; the page stops loading.
    if (!event->spontaneous())
        stopAll();
}

void CaptureWebView::showIssue(const std::optional<QString>& issue) {
    // refresh calls this on every session change; a strip that already says the same is kept
    // rather than built again.
    if (m_issue && issue && m_issue->text() == *issue)
        return;
    // Deleting a widget also takes it out of its layout, and deleting null does nothing, so this
    // covers a first issue as well as a replaced one.
    delete m_issue;
    m_issue = nullptr;
    if (!issue)
        return;
    m_issue = new DSStatusStrip(DSStatusStrip::Tone::warning, *issue);
    m_issue->setObjectName(QStringLiteral("webCaptureIssue"));
    m_issueRow->addWidget(m_issue);
}

void CaptureWebView::refresh() {
    const CaptureWebSession& s = *m_session;
    // A field with the focus is left alone, so that a refresh during typing does not move the
    // cursor or replace the text.
    if (m_address->text() != s.address() && !m_address->hasFocus())
        m_address->setText(s.address());
    m_load->setText(s.loaded() ? tr("Reload") : tr("Load"));
    m_load->setEnabled(!s.capturing() && !s.address().isEmpty());
    m_options->setEnabled(!s.capturing());
    const QSize size = viewportSize(s.viewport());
    m_size->setText(QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()));
    showIssue(s.issue());
    m_fullPage->setEnabled(!s.capturing());
    m_fullPageNote->setText(s.fullPage() ? tr("Top to bottom, up to 24 megapixels") : tr("Only what fits in the window"));
    // m_storing covers the time after the session has handed over the picture and before the
    // coordinator has answered, when the session itself is no longer enough to tell.
    const bool ready = s.loaded() && !s.loading() && !s.capturing() && !m_storing;
    m_captureButton->setEnabled(ready);
    m_captureFade->setOpacity(ready ? 1.0 : 0.5);
}

void CaptureWebView::startCapture() {
    // Both callbacks may come after the view is gone. The guarded pointer then reads null, where a
    // captured this would dangle.
    QPointer<CaptureWebView> self(this);
    m_session->capture([self](std::expected<QByteArray, CaptureWebFailure> png) {
        if (!self)
            return;
        if (!png) {
            // A cancelled capture ends without a message; other failures are shown through the
            // session, where refresh reads the issue.
            if (!png.error().cancelled)
                self->m_session->showIssue(png.error().message);
            return;
        }
        // This flag belongs to the view and has no signal of its own, so the refresh that disables
        // the button is called by hand.
        self->m_storing = true;
        self->refresh();
        self->m_capture.saveWebCapture(*png, self->m_session->title(), self->m_session->url(),
                                       [self](std::optional<QString> failure) {
                                           if (!self)
                                               return;
                                           // Cleared on failure as well as success, or the capture
                                           // button would stay disabled.
                                           self->m_storing = false;
                                           self->m_session->showIssue(failure);
                                           // Comes last because the callback closes the sheet and
                                           // may destroy the view with it; nothing may touch the
                                           // view afterwards.
                                           if (!failure && self->m_done)
                                               self->m_done();
                                       });
    });
}

} // namespace talvorn
