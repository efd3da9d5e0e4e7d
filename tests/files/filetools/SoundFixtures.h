/*
 * Makes small inputs for tests of the file tools and reads back what was left on disk. It writes
 * sine tones as WAV files and shell scripts that take an encoder's place, and it returns a file's
 * bytes or a folder's sorted entries.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cmath>

#include <gtest/gtest.h>

namespace talvorn::testing {

// A sine of `frames` 16-bit frames, written as a plain WAV.
inline void writeWav(const QString& path, int rate, int channels, int frames) {
    QByteArray data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // Channel c carries 440·(c + 1) Hz, so swapped or merged channels can be told apart; a
            // peak of 8000 stays far below the 16-bit limit of 32,767.
            const auto sample = qint16(std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * (c + 1) * i / rate)));
            const qint16 le = qToLittleEndian(sample);
            data.append(reinterpret_cast<const char*>(&le), 2);
        }
    const auto u32 = [](quint32 v) { v = qToLittleEndian(v); return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [](quint16 v) { v = qToLittleEndian(v); return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts what follows its own 8 bytes: 36 header bytes and the samples. One
    // stereo frame has 4 data bytes, giving 40.
    QByteArray wav = "RIFF" + u32(quint32(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(quint16(channels)) +
                     u32(quint32(rate)) + u32(quint32(rate * channels * 2)) + u16(quint16(channels * 2)) + u16(16) + "data" +
                     u32(quint32(data.size())) + data;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wav);
}

inline QByteArray contents(const QString& path) {
    QFile file(path);
    // A file that cannot be opened and an empty file give the same result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A stand-in encoder: a shell script named like the real one, in a folder of its own.
inline QString writeEncoder(const QString& folder, const QString& name, const QByteArray& body) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace talvorn::testing
