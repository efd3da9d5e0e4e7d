#include "TALVORN/extras/speedtest/SpeedTestCard.h"

#include "TALVORN/kit/ProcessTexts.h"
#include "TALVORN/kit/ChartTicks.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitPanelPieces.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/WindowVisibilityProbe.h"
#include "platform/appearance/Appearance.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

QFont kitFont(qreal pixels, QFont::Weight weight = QFont::Normal) {
    return KitFont::make(pixels, weight);
}

KitText* secondaryText(const QString& text, qreal pixels) {
    auto* label = new KitText(text, kitFont(pixels), KitSystemColors::secondaryLabel());
    label->setAccessibleName(text);
    return label;
}

// The card's title: the speedometer, pulsing while a run goes on, and "Speed test".
class Title final : public QWidget {
public:
    Title() {
        setAccessibleName(QStringLiteral("Speed test"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setOpacity(qreal opacity) {
        m_opacity = opacity;
        update();
    }
    qreal opacity() const { return m_opacity; }
    QSize sizeHint() const override {
        const QFontMetrics metrics(kitFont(13, QFont::DemiBold));
        return QSize(int(std::ceil(side() + 6 + metrics.horizontalAdvance(QStringLiteral("Speed test")))),
                     std::max(metrics.height(), int(std::ceil(side()))));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto appearance = KitEnvironment::appearance(this);
        painter.setOpacity(m_opacity);
        KitSymbols::paint(painter, QRectF(0, (height() - side()) / 2, side(), side()), u"speedometer", side(),
                          KitSystemColors::label().resolve(appearance));
        painter.setOpacity(1);
        painter.setFont(kitFont(13, QFont::DemiBold));
        painter.setPen(KitSystemColors::label().resolve(appearance));
        painter.drawText(QRectF(side() + 6, 0, width() - side() - 6, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Speed test"));
    }

private:
    static qreal side() { return KitSymbols::sideForFont(13); }
    qreal m_opacity = 1;
};

// The title and the controls in one row when they fit, else the controls under the title. Placed by
// hand: the choice depends on the width, which a box layout cannot ask for.
class Header final : public QWidget {
public:
    Header(QWidget* title, QWidget* controls) : m_title(title), m_controls(controls) {
        title->setParent(this);
        controls->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool fitsInRow(int width) const {
        return width >= m_title->sizeHint().width() + 16 + 12 + 16 + m_controls->sizeHint().width();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QSize title = m_title->sizeHint(), controls = m_controls->sizeHint();
        return fitsInRow(width) ? std::max(title.height(), controls.height()) : title.height() + 12 + controls.height();
    }
    QSize sizeHint() const override {
        const int width = m_title->sizeHint().width() + 44 + m_controls->sizeHint().width();
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSizeHint() const override {
        const int width = std::max(m_title->sizeHint().width(), m_controls->sizeHint().width());
        return QSize(width, heightForWidth(width));
    }
    // Places both parts for the current width.
    void arrange() {
        const QSize title = m_title->sizeHint(), controls = m_controls->sizeHint();
        m_stacked = !fitsInRow(width());
        if (!m_stacked) {
            const int height = std::max(title.height(), controls.height());
            m_title->setGeometry(0, (height - title.height()) / 2, title.width(), title.height());
            m_controls->setGeometry(width() - controls.width(), (height - controls.height()) / 2, controls.width(),
                                    controls.height());
        } else {
            m_title->setGeometry(0, 0, title.width(), title.height());
            m_controls->setGeometry(0, title.height() + 12, controls.width(), controls.height());
        }
        updateGeometry();
    }
    bool isStacked() const { return m_stacked; }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(); }
    bool event(QEvent* event) override {
        // A part that grew (a longer title on the button, a font from the style) asks again here.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show ||
            event->type() == QEvent::PolishRequest)
            arrange();
        return QWidget::event(event);
    }

private:
    QWidget* m_title;
    QWidget* m_controls;
    bool m_stacked = false;
};

QWidget* metricTile(const QString& title, const QString& symbol, FittingText** value) {
    auto* tile = new QWidget;
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* icon = new QLabel;
    icon->setPixmap(KitSymbols::pixmap(symbol, KitSymbols::sideForFont(11),
                                       KitSystemColors::secondaryLabel().resolve({}), 2));
    row->addWidget(icon);
    row->addWidget(secondaryText(title, 11), 1);
    column->addWidget(label);
    const QFont figure = figureFont(KitFont::make(22, QFont::DemiBold, KitFont::Design::rounded));
    *value = new FittingText(QStringLiteral("\u2014"), figure, KitSystemColors::label(), 1, 0.8);
    (*value)->setMinimumHeight(QFontMetrics(figure).height());
    column->addWidget(*value);
    tile->setAccessibleName(title);
    return tile;
}

template <typename Read>
std::optional<double> newest(const QList<SpeedTestPoint>& points, Read read) {
    for (auto point = points.crbegin(); point != points.crend(); ++point)
        if (const std::optional<double> value = read(*point))
            return value;
    return std::nullopt;
}

QString historyDate(const QDateTime& date) {
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace

namespace speedtest {

const AdaptiveColor& buttonTint() {
    static const AdaptiveColor tint{QColor(0xD4, 0x6F, 0x00), QColor(0xD4, 0x6F, 0x00), QColor(0xB4, 0x5E, 0x00),
                                    QColor(0xB4, 0x5E, 0x00)};
    return tint;
}

const AdaptiveColor& firstSeries() {
    static const AdaptiveColor colour{QColor(0xD4, 0x6F, 0x00), QColor(0xFF, 0x9F, 0x0A), QColor(0xB4, 0x5E, 0x00),
                                      QColor(0xFF, 0x9F, 0x0A)};
    return colour;
}

const AdaptiveColor& secondSeries() {
    static const AdaptiveColor colour{QColor(0x0E, 0x8C, 0x80), QColor(0x2C, 0xC7, 0xB6), QColor(0x0A, 0x73, 0x69),
                                      QColor(0x2C, 0xC7, 0xB6)};
    return colour;
}

SpeedTestChart::SpeedTestChart(const QString& title, bool throughput, QWidget* parent)
    : QWidget(parent), m_title(title), m_throughput(throughput) {
    setAccessibleName(title + QStringLiteral(" during this test"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(160);
}

void SpeedTestChart::setPoints(const QList<SpeedTestPoint>& points) {
    m_points = points;
    update();
}

QSize SpeedTestChart::sizeHint() const {
    return QSize(260, QFontMetrics(kitFont(12)).height() + 8 + 110);
}

QStringList SpeedTestChart::seriesOrder() const {
    const QString first = m_throughput ? QStringLiteral("Download") : QStringLiteral("Latency");
    const QString second = m_throughput ? QStringLiteral("Upload") : QStringLiteral("Jitter");
    for (const SpeedTestPoint& point : m_points) {
        const bool a = m_throughput ? point.download.has_value() : point.latency.has_value();
        const bool b = m_throughput ? point.upload.has_value() : point.jitter.has_value();
        if (a)
            return {first, second};
        if (b)
            return {second, first};
    }
    return {first, second};
}

void SpeedTestChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = KitEnvironment::appearance(this);
    const QColor secondary = KitSystemColors::secondaryLabel().resolve(appearance);
    const QFont titleFont = kitFont(12);
    const int titleHeight = QFontMetrics(titleFont).height();
    painter.setFont(titleFont);
    painter.setPen(KitSystemColors::label().resolve(appearance));
    painter.drawText(QRectF(0, 0, width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, m_title);

    const QFont axisFont = kitFont(10);
    const QFontMetrics axisMetrics(axisFont);
    const QRectF plot(0, titleHeight + 8, width() - 40, 110 - axisMetrics.height() - 4);
    const auto first = [this](const SpeedTestPoint& point) {
        return m_throughput ? point.download : point.latency;
    };
    const auto second = [this](const SpeedTestPoint& point) {
        return m_throughput ? point.upload : point.jitter;
    };
    const double scale = m_throughput ? 1'000'000.0 : 1.0;
    double highest = 0;
    QDateTime from, to;
    for (const SpeedTestPoint& point : m_points) {
        for (const auto& value : {first(point), second(point)})
            if (value && std::isfinite(*value)) {
                highest = std::max(highest, *value / scale);
                if (!from.isValid() || point.date < from)
                    from = point.date;
                if (!to.isValid() || point.date > to)
                    to = point.date;
            }
    }
    painter.setPen(QPen(KitSystemColors::separator().resolve(appearance), 1));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    if (!from.isValid())
        return;
    const QList<double> marks = ChartTicks::values(0, highest > 0 ? highest * 1.1 : 1, 3);
    const double top = marks.isEmpty() ? 1 : std::max(marks.last(), highest);
    const qint64 span = std::max<qint64>(from.msecsTo(to), 1);
    const auto x = [&](const QDateTime& date) { return plot.left() + plot.width() * double(from.msecsTo(date)) / double(span); };
    const auto y = [&](double value) { return plot.bottom() - plot.height() * (value / top); };
    painter.setFont(axisFont);
    for (const double mark : marks) {
        const qreal at = y(mark);
        painter.setPen(QPen(KitSystemColors::separator().resolve(appearance), 0.5));
        painter.drawLine(QPointF(plot.left(), at), QPointF(plot.right(), at));
        painter.setPen(secondary);
        painter.drawText(QRectF(plot.right() + 4, at - axisMetrics.height() / 2.0, 36, axisMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QLocale().toString(mark, 'g', 4));
    }
    for (const QDateTime& mark : ChartTicks::times(from, to, 3)) {
        const qreal at = x(mark);
        painter.setPen(secondary);
        painter.drawText(QRectF(at - 30, plot.bottom() + 4, 60, axisMetrics.height()), Qt::AlignCenter,
                         mark.toLocalTime().toString(QStringLiteral("mm:ss")));
    }
    const QStringList order = seriesOrder();
    const QString firstName = m_throughput ? QStringLiteral("Download") : QStringLiteral("Latency");
    for (const bool isFirst : {true, false}) {
        QPainterPath path;
        bool started = false;
        for (const SpeedTestPoint& point : m_points) {
            const std::optional<double> value = isFirst ? first(point) : second(point);
            if (!value || !std::isfinite(*value))
                continue;
            const QPointF at(x(point.date), y(*value / scale));
            if (started)
                path.lineTo(at);
            else
                path.moveTo(at);
            started = true;
        }
        const QString name = isFirst ? firstName : (m_throughput ? QStringLiteral("Upload") : QStringLiteral("Jitter"));
        const QColor colour = (order.first() == name ? firstSeries() : secondSeries()).resolve(appearance);
        QPen pen(colour, 2, Qt::SolidLine, isFirst ? Qt::RoundCap : Qt::FlatCap, isFirst ? Qt::RoundJoin : Qt::MiterJoin);
        if (!isFirst) {
            pen.setDashPattern({5.0 / 2, 3.0 / 2});
            pen.setMiterLimit(10);
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
}

} // namespace speedtest

SpeedTestCard::SpeedTestCard(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_test(std::make_unique<SpeedTestController>(dependencies.defaults, dependencies.network,
                                                   std::move(dependencies.starter))) {
    setObjectName(QStringLiteral("speedTestCard"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    m_card = new V3Card(16);
    frame->addWidget(m_card);

    auto* title = new Title;
    m_title = title;
    auto* controls = new QWidget;
    auto* controlRow = new QHBoxLayout(controls);
    controlRow->setContentsMargins(0, 0, 0, 0);
    controlRow->setSpacing(12);
    QStringList names;
    for (const SpeedTestServer server : speedtest::allServers)
        names << speedtest::serverTitle(server);
    m_picker = new KitPicker(names);
    m_picker->setAccessibleName(QStringLiteral("Server"));
    connect(m_picker, &KitPicker::currentIndexChanged, this, [this](int index) {
        m_server = speedtest::allServers[std::clamp(index, 0, 1)];
    });
    auto* pickerLabel = new QLabel(QStringLiteral("Server"));
    pickerLabel->setFont(kitFont(12));
    pickerLabel->setBuddy(m_picker);
    controlRow->addWidget(pickerLabel);
    controlRow->addWidget(m_picker);
    m_button = new V2Button(QStringLiteral("Test Speed"), QStringLiteral("play.fill"), V2Button::Role::primary,
                            speedtest::buttonTint());
    m_button->setObjectName(QStringLiteral("speedTestButton"));
    connect(m_button, &QAbstractButton::clicked, this, &SpeedTestCard::pressButton);
    controlRow->addWidget(m_button);
    m_header = new Header(title, controls);
    m_card->addContent(m_header);

    m_status = secondaryText({}, 12);
    m_card->addContent(m_status);
    m_progress = new QProgressBar;
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_card->addContent(m_progress);

    m_metrics = new QWidget;
    auto* metricsColumn = new QVBoxLayout(m_metrics);
    metricsColumn->setContentsMargins(0, 8, 0, 8);
    metricsColumn->setSpacing(12);
    auto* tiles = new QWidget;
    auto* tileGrid = new EqualGrid(135, 12, 4, tiles);
    const struct {
        const char* title;
        const char* symbol;
    } tileRows[] = {{"Download", "arrow.down"}, {"Upload", "arrow.up"}, {"Latency", "timer"}, {"Jitter", "waveform.path.ecg"}};
    for (const auto& row : tileRows) {
        FittingText* value = nullptr;
        tileGrid->addWidget(metricTile(QString::fromLatin1(row.title), QString::fromLatin1(row.symbol), &value));
        m_values << value;
    }
    metricsColumn->addWidget(tiles);
    auto* charts = new QWidget;
    auto* chartGrid = new EqualGrid(260, 12, 6, charts);
    m_throughputChart = new speedtest::SpeedTestChart(QStringLiteral("Download & upload"), true);
    m_latencyChart = new speedtest::SpeedTestChart(QStringLiteral("Latency & jitter"), false);
    chartGrid->addWidget(m_throughputChart);
    chartGrid->addWidget(m_latencyChart);
    metricsColumn->addWidget(charts);
    m_card->addContent(m_metrics);

    m_warning = new QWidget;
    auto* warningRow = new QHBoxLayout(m_warning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(6);
    auto* warningIcon = new QLabel;
    warningIcon->setPixmap(KitSymbols::pixmap(u"exclamationmark.triangle", KitSymbols::sideForFont(12),
                                              KitSystemColors::secondaryLabel().resolve({}), 2));
    warningRow->addWidget(warningIcon, 0, Qt::AlignTop);
    m_warningText = secondaryText({}, 12);
    warningRow->addWidget(m_warningText, 1);
    m_card->addContent(m_warning);

    m_card->addContent(secondaryText(
        QStringLiteral("Transfers generated data to the chosen server. Uses about 250 MB at most; results stay on this computer."),
        11));

    auto* explanation = secondaryText(
        QStringLiteral("Four parallel transfers, up to 8 seconds each way. The first connection warms up before eight "
                       "small replies are timed. Jitter shows how much reply times vary. Very fast lines may hit the "
                       "data limit early. Other traffic, VPNs and Wi-Fi can affect the result."),
        12);
    QToolButton* how = kitDisclosure(explanation, QStringLiteral("How it works"));
    how->setFont(kitFont(12));
    m_card->addContent(how);
    m_card->addContent(explanation);

    m_historyBody = new QWidget;
    m_historyRows = new QVBoxLayout(m_historyBody);
    m_historyRows->setContentsMargins(0, 0, 0, 0);
    m_historyRows->setSpacing(0);
    m_historyToggle = kitDisclosure(m_historyBody, {});
    m_historyToggle->setFont(kitFont(12));
    connect(m_historyToggle, &QToolButton::toggled, this, [this](bool open) { m_showingHistory = open; });
    m_card->addContent(m_historyToggle);
    m_card->addContent(m_historyBody);
    m_historyMessage = secondaryText({}, 12);
    m_card->addContent(m_historyMessage);

    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(1.0);
    m_pulse->setKeyValueAt(0.5, 0.35);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(1200);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this,
            [title](const QVariant& value) { title->setOpacity(value.toDouble()); });

    // Leaving the screen ends a run: the window hidden or minimised, or the card taken off the page.
    m_probe = new WindowVisibilityProbe([this](bool visible) {
        if (!visible)
            m_test->stop();
    }, this);

    connect(m_test.get(), &SpeedTestController::changed, this, &SpeedTestCard::refresh);
    refresh();
}

SpeedTestCard::~SpeedTestCard() {
    m_probe->dismantle();
}

void SpeedTestCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_test->stop();
}

void SpeedTestCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshPulse();
}

std::optional<SpeedTestResult> SpeedTestCard::result() const {
    const auto& phase = m_test->phase();
    if (phase.kind == SpeedTestController::Phase::Kind::done)
        return phase.result;
    return std::nullopt;
}

QString SpeedTestCard::statusFor(const SpeedTestController::Phase& phase, const std::optional<SpeedTestProgress>& progress) {
    using Kind = SpeedTestController::Phase::Kind;
    switch (phase.kind) {
    case Kind::idle:
        return QStringLiteral("Download, upload and connection stability.");
    case Kind::running:
        return progress ? SpeedTestProgress::stageText(progress->stage) : QStringLiteral("Starting speed test\u2026");
    case Kind::failed:
        return phase.message;
    case Kind::stopped:
        return QStringLiteral("Stopped. Test again when you're ready.");
    case Kind::done:
        return phase.result ? speedtest::verdict(*phase.result) : QString();
    }
    return {};
}

QString SpeedTestCard::downloadValue(const std::optional<SpeedTestResult>& result, const QList<SpeedTestPoint>& points) {
    if (result)
        return speedtest::throughputText(result->download);
    const auto value = newest(points, [](const SpeedTestPoint& point) { return point.download; });
    return value ? speedtest::throughputText(*value) : QStringLiteral("\u2014");
}

QString SpeedTestCard::uploadValue(const std::optional<SpeedTestResult>& result, const QList<SpeedTestPoint>& points) {
    if (result)
        return speedtest::throughputText(result->upload);
    const auto value = newest(points, [](const SpeedTestPoint& point) { return point.upload; });
    return value ? speedtest::throughputText(*value) : QStringLiteral("\u2014");
}

QString SpeedTestCard::latencyValue(const std::optional<SpeedTestResult>& result, const QList<SpeedTestPoint>& points) {
    if (result && result->latency)
        return speedtest::millisecondsText(result->latency);
    return speedtest::millisecondsText(newest(points, [](const SpeedTestPoint& point) { return point.latency; }));
}

QString SpeedTestCard::jitterValue(const std::optional<SpeedTestResult>& result, const QList<SpeedTestPoint>& points) {
    if (result && result->jitter)
        return speedtest::millisecondsText(result->jitter);
    return speedtest::millisecondsText(newest(points, [](const SpeedTestPoint& point) { return point.jitter; }));
}

void SpeedTestCard::refresh() {
    using Kind = SpeedTestController::Phase::Kind;
    const auto& phase = m_test->phase();
    const bool running = phase.kind == Kind::running;
    const auto shown = result();
    const auto& points = m_test->points();
    const auto& progress = m_test->progress();

    m_picker->setEnabled(!running);
    m_button->setText(running ? QStringLiteral("Stop") : phase.kind == Kind::idle ? QStringLiteral("Test Speed")
                                                                                  : QStringLiteral("Test Again"));
    m_button->setAccessibleName(m_button->text());
    // The symbol is part of the button's look; a new button face keeps its size rules.
    if (m_button->symbol() != (running ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"))) {
        auto* replacement = new V2Button(m_button->text(), running ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"),
                                         V2Button::Role::primary, speedtest::buttonTint());
        replacement->setObjectName(m_button->objectName());
        connect(replacement, &QAbstractButton::clicked, this, &SpeedTestCard::pressButton);
        QLayout* row = m_button->parentWidget()->layout();
        const bool focused = m_button->hasFocus();
        delete row->replaceWidget(m_button, replacement);
        m_button->deleteLater();
        m_button = replacement;
        if (focused)
            m_button->setFocus();
    }
    static_cast<Header*>(m_header)->arrange();
    m_status->setText(statusFor(phase, progress));
    m_status->setAccessibleName(m_status->text());
    m_progress->setVisible(running);
    m_progress->setValue(int(std::lround(std::clamp(progress ? progress->fraction : 0.0, 0.0, 1.0) * 1000)));
    m_progress->setAccessibleName(progress ? SpeedTestProgress::stageText(progress->stage)
                                           : QStringLiteral("Starting speed test"));
    m_metrics->setVisible(!points.isEmpty() || shown);
    const QStringList values{downloadValue(shown, points), uploadValue(shown, points), latencyValue(shown, points),
                             jitterValue(shown, points)};
    for (qsizetype index = 0; index < m_values.size(); ++index)
        m_values[index]->setText(values[index]);
    const QList<SpeedTestPoint> chartPoints = shown ? shown->points : points;
    m_throughputChart->setPoints(chartPoints);
    m_latencyChart->setPoints(chartPoints);
    const bool warned = shown && shown->warning;
    m_warning->setVisible(warned);
    m_warningText->setText(warned ? *shown->warning : QString());
    m_warningText->setAccessibleName(m_warningText->text());
    refreshHistory();
    refreshPulse();
}

void SpeedTestCard::refreshHistory() {
    const auto& history = m_test->history();
    m_historyToggle->setVisible(!history.isEmpty());
    m_historyToggle->setText(QStringLiteral("Recent tests (%1)").arg(history.size()));
    m_historyBody->setVisible(!history.isEmpty() && m_showingHistory);
    if (m_shownHistory != history.size() || m_historyRows->count() != history.size()) {
        m_shownHistory = int(history.size());
        emptyLayout(m_historyRows);
        for (auto result = history.crbegin(); result != history.crend(); ++result) {
            auto* row = new QWidget;
            auto* column = new QVBoxLayout(row);
            column->setContentsMargins(0, 4, 0, 4);
            column->setSpacing(3);
            column->addWidget(secondaryText(historyDate(result->date) + QStringLiteral(" \u00b7 ") +
                                                speedtest::serverTitle(result->server.value_or(QStringLiteral("Apple"))),
                                            11));
            auto* figures = new KitText(QStringLiteral("\u2193 ") + speedtest::throughputText(result->download) +
                                            QStringLiteral(" \u00b7 \u2191 ") + speedtest::throughputText(result->upload) +
                                            QStringLiteral(" \u00b7 ") + speedtest::millisecondsText(result->latency),
                                        kitFont(12), KitSystemColors::label());
            figures->setAccessibleName(figures->text());
            column->addWidget(figures);
            m_historyRows->addWidget(row);
        }
    }
    const auto& message = m_test->historyError();
    m_historyMessage->setVisible(message.has_value());
    m_historyMessage->setText(message.value_or(QString()));
    m_historyMessage->setAccessibleName(m_historyMessage->text());
}

void SpeedTestCard::refreshPulse() {
    const bool pulse = m_test->isRunning() && !KitEnvironment::appearance(this).reduceMotion;
    if (pulse && m_pulse->state() != QAbstractAnimation::Running)
        m_pulse->start();
    else if (!pulse && m_pulse->state() == QAbstractAnimation::Running) {
        m_pulse->stop();
        static_cast<Title*>(m_title)->setOpacity(1);
    }
}

void SpeedTestCard::pressButton() {
    if (m_test->isRunning())
        m_test->stop();
    else
        m_test->start(m_server);
}

void SpeedTestCard::setServer(SpeedTestServer server) {
    m_picker->setCurrentIndex(server == SpeedTestServer::apple ? 0 : 1);
}

void SpeedTestCard::setShowingHistory(bool showing) {
    m_historyToggle->setChecked(showing);
}

QString SpeedTestCard::statusText() const {
    return m_status->text();
}

QString SpeedTestCard::buttonTitle() const {
    return m_button->text();
}

bool SpeedTestCard::isPickerEnabled() const {
    return m_picker->isEnabled();
}

bool SpeedTestCard::showsProgress() const {
    return !m_progress->isHidden();
}

bool SpeedTestCard::showsMetrics() const {
    return !m_metrics->isHidden();
}

QStringList SpeedTestCard::metricValues() const {
    QStringList values;
    for (const FittingText* value : m_values)
        values << value->text();
    return values;
}

std::optional<QString> SpeedTestCard::warningText() const {
    if (m_warning->isHidden())
        return std::nullopt;
    return m_warningText->text();
}

QString SpeedTestCard::historyTitle() const {
    return m_historyToggle->isHidden() ? QString() : m_historyToggle->text();
}

QStringList SpeedTestCard::historyLines() const {
    QStringList lines;
    for (int index = 0; index < m_historyRows->count(); ++index)
        if (QWidget* row = m_historyRows->itemAt(index)->widget())
            for (KitText* text : row->findChildren<KitText*>())
                lines << text->text();
    return lines;
}

bool SpeedTestCard::isHeaderStacked() const {
    return static_cast<const Header*>(m_header)->isStacked();
}

bool SpeedTestCard::areChartsStacked() const {
    return m_latencyChart->geometry().top() > m_throughputChart->geometry().top();
}

bool SpeedTestCard::isPulsing() const {
    return m_pulse->state() == QAbstractAnimation::Running;
}

} // namespace talvorn
