/*
 * Supplies the drawing details of the island's small marks: which symbol stands for an ear
 * control, and what the music bars look like at a given moment. The bars keep no state between
 * frames: `heights` turns a time, such as `secondsSinceReferenceDate` gives, into four heights,
 * and `paint` draws the heights it is handed.
 */
#include "TALVORN/island/views/IslandMarks.h"

#include <QDateTime>
#include <QPainter>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace talvorn {

QString islandEarControlSymbol(IslandEarControl control, bool paused) {
    using C = IslandEarControl;
    switch (control) {
    case C::playPause:
    case C::pauseTimer:
        return paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
    case C::next:
        return QStringLiteral("forward.fill");
    case C::stopRecording:
    case C::stopTimer:
        return QStringLiteral("stop.fill");
    case C::openSession:
        return QStringLiteral("arrow.up.forward.app");
    case C::joinMeeting:
    case C::callCamera:
        return QStringLiteral("video.fill");
    case C::dismissMeeting:
        return QStringLiteral("xmark");
    case C::callMute:
        return QStringLiteral("mic.slash.fill");
    case C::callLeave:
        return QStringLiteral("phone.down.fill");
    }
    return QStringLiteral("circle");
}

std::array<double, 4> MusicBars::heights(double seconds, bool playing, bool reduceMotion,
                                         std::optional<float> loudness) {
    std::array<double, 4> bars{};
    if (!playing || reduceMotion) {
        bars.fill(restHeight);
        return bars;
    }
    // The level is reckoned in single precision, as the meter that feeds it reads.
    std::optional<float> level;
    // A NaN or infinite loudness counts as unknown, so the bars fall back to the plain pattern.
    if (loudness && std::isfinite(*loudness))
        level = std::min(*loudness * 1.6f, 1.0f);
    for (int n = 0; n < 4; ++n) {
        const double a = 1.7 * n + seconds * (0.71 * n + 2.3);
        // The weights add up to 1, which keeps v within 0 to 1 and the height within 3 to 14. For
        // the first bar at 0 seconds, a is 0, v is 0.3 * sin(1), about 0.25, and the height about
        // 5.8.
        double v = 0.7 * std::abs(std::sin(a)) + 0.3 * std::abs(std::sin(0.37 * a + 1));
        // At full level the bars still move, between 10.15 and 14 points; at level 0 or below they
        // stand still at 3.
        if (level)
            v = (0.35 * v + 0.65) * double(std::max(0.0f, *level));
        bars[std::size_t(n)] = 11 * v + 3;
    }
    return bars;
}

void MusicBars::paint(QPainter& painter, const QRectF& rect, const QColor& tint, const std::array<double, 4>& heights) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    double x = rect.center().x() - width() / 2;
    for (double height : heights) {
        const QRectF bar(x, rect.center().y() - height / 2, barWidth, height);
        painter.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
        x += barWidth + spacing;
    }
    painter.restore();
}

double secondsSinceReferenceDate() {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return double(reference.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
}

} // namespace talvorn
