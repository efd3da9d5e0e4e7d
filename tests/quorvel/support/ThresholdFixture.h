#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <utility>

namespace quorvel::testing {

// A /sys tree with one system battery whose driver behaves as thinkpad_acpi does: a start at or above
// the end (or an end at or below the start) is refused with EINVAL. Scripted quirks: fixed steps that
// round every end up, and refusing every end write.
struct ThresholdFixture {
    QString root = talvorn::testing::temporaryFolder();
    QList<int> steps;
    bool refuseEnd = false;

    ThresholdFixture() {
        const QString battery = root + "/sys/class/power_supply/BAT0";
        QDir().mkpath(battery);
        QDir().mkpath(root + "/sys/class/power_supply/hid-mouse");
        put("BAT0/type", "Battery");
        put("hid-mouse/type", "Battery");
        put("hid-mouse/scope", "Device");
        put("hid-mouse/charge_control_end_threshold", "100");
        set(95, 100);
    }
    void put(const QString& file, const QByteArray& text) const {
        QFile out(root + "/sys/class/power_supply/" + file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text + "\n");
    }
    int value(const char* which) const {
        QFile in(root + "/sys/class/power_supply/BAT0/charge_control_" + which + "_threshold");
        return in.open(QIODevice::ReadOnly) ? in.readAll().trimmed().toInt() : -1;
    }
    std::pair<int, int> thresholds() const { return {value("start"), value("end")}; }
    void set(int start, int end) const {
        put("BAT0/charge_control_start_threshold", QByteArray::number(start));
        put("BAT0/charge_control_end_threshold", QByteArray::number(end));
    }
    bool driverWrite(const QString& path, const QByteArray& text) const {
        int wanted = text.toInt();
        if (path.endsWith("end_threshold")) {
            if (refuseEnd || wanted <= value("start"))
                return false;
            for (int step : steps)
                if (step >= wanted) {
                    wanted = step;
                    break;
                }
        } else if (wanted >= value("end")) {
            return false;
        }
        QFile out(path);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(QByteArray::number(wanted) + "\n") > 0;
    }
};

} // namespace quorvel::testing
