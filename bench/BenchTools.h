#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QVector>

#include <functional>

// Timing and fixtures shared by the benchmark cases.
class BenchTools
{
public:
    // Runs fn `runs` times and returns the median wall time in milliseconds.
    static double medianMs(int runs, const std::function<void()> &fn);
    static double median(QVector<double> values);
    static double percentile(QVector<double> values, double p);
    // Peak resident set size of this process in KiB (VmHWM).
    static long peakRssKiB();
    // Fills folder with `count` notes of 0.5 to 4 KB of Markdown each, named
    // by their first lines, and returns the file names in creation order.
    static QStringList makeNotesFolder(const QString &folder, int count, unsigned seed = 42);
    // One note's worth of realistic Markdown of roughly `bytes` bytes.
    static QString markdownText(int bytes, unsigned seed);
    // The raw read the notes library is compared with: open, read and
    // UTF-8-decode every *.md file of the folder. Returns the total length.
    static qint64 rawReadFolder(const QString &folder);
    // The environment of a child process that runs in a home folder of its
    // own (settings, data and documents under `home`) on the offscreen
    // platform.
    static QProcessEnvironment isolatedEnvironment(const QString &home);
};
