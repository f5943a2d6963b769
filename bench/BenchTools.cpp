/*
 * Supplies the benchmark cases with timing statistics, the process's peak memory, generated
 * Markdown notes and child-process environments. The generator is seeded, so the same seed always
 * yields the same text and the same folder. makeNotesFolder builds its files from markdownText,
 * and rawReadFolder reads such a folder back as the baseline that start-up times are compared
 * with. median and medianMs both end in percentile, which sorts its own copy of the values.
 */
#include "BenchTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>

double BenchTools::medianMs(int runs, const std::function<void()> &fn)
{
    QVector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        times << t.nsecsElapsed() / 1e6;
    }
    return median(times);
}

double BenchTools::median(QVector<double> values)
{
    return percentile(std::move(values), 0.5);
}

double BenchTools::percentile(QVector<double> values, double p)
{
    // An empty set gives 0 rather than an error.
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank, rounded half up: 200 values at p 0.99 give 0.99 * 199 + 0.5 = 197.51, so index
    // 197; 4 values at p 0.5 give index 2, the upper of the two middle values, not their average.
    const qsizetype index = std::min<qsizetype>(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5));
    return values.at(index);
}

long BenchTools::peakRssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmHWM:  12345 kB"; the first field after the label is returned. A
    // missing file or line gives -1.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

QString BenchTools::markdownText(int bytes, unsigned seed)
{
    static const char *words[] = {"the", "quiet", "river", "notes", "morning", "draft", "chapter", "light",
                                  "window", "paper", "garden", "letter", "coffee", "winter", "music", "road",
                                  "écrire", "naïve", "Straße", "東京", "idea", "plan", "list", "today"};
    QRandomGenerator rng(seed);
    // Some words are not ASCII, so a note's UTF-8 size runs ahead of its character count.
    auto word = [&] { return QString::fromUtf8(words[rng.bounded(int(std::size(words)))]); };
    auto sentence = [&] {
        QString s;
        const int n = 6 + rng.bounded(10);
        for (int i = 0; i < n; ++i) {
            QString w = word();
            // Each word has a 1-in-12 chance of becoming bold, italic, code or a link; in the
            // other 8 cases it stays plain.
            switch (rng.bounded(12)) {
            case 0: w = QStringLiteral("**%1**").arg(w); break;
            case 1: w = QStringLiteral("*%1*").arg(w); break;
            case 2: w = QStringLiteral("`%1`").arg(w); break;
            case 3: w = QStringLiteral("[%1](https://example.org/%1)").arg(w); break;
            default: break;
            }
            s += (i ? QStringLiteral(" ") : QString()) + w;
        }
        // A sentence has at least 6 words, so s[0] always exists.
        s[0] = s[0].toUpper();
        return s + QLatin1Char('.');
    };
    // The title ends with the seed, so notes with different seeds get different titles, which
    // makeNotesFolder uses as file names.
    QString text = QStringLiteral("# ") + word() + QLatin1Char(' ') + word() + QLatin1Char(' ') + QString::number(seed) + QStringLiteral("\n\n");
    // The size is checked only after a whole block is added, so the text can overshoot bytes by up
    // to one block.
    while (text.toUtf8().size() < bytes) {
        switch (rng.bounded(6)) {
        case 0: text += QStringLiteral("## ") + word() + QLatin1Char(' ') + word() + QStringLiteral("\n\n"); break;
        case 1:
            for (int i = 0; i < 3; ++i)
                text += QStringLiteral("- ") + sentence() + QLatin1Char('\n');
            text += QLatin1Char('\n');
            break;
        case 2:
            for (int i = 1; i <= 3; ++i)
                text += QString::number(i) + QStringLiteral(". ") + sentence() + QLatin1Char('\n');
            text += QLatin1Char('\n');
            break;
        default: text += sentence() + QLatin1Char(' ') + sentence() + QStringLiteral("\n\n"); break;
        }
    }
    return text;
}

QStringList BenchTools::makeNotesFolder(const QString &folder, int count, unsigned seed)
{
    QDir().mkpath(folder);
    QRandomGenerator rng(seed);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // Target sizes run from 500 to 3,999 bytes. The seed seed * 100003 + i gives each note its
        // own text, which starts at 4200126 for seed 42 and note 0.
        const QString text = markdownText(500 + rng.bounded(3500), seed * 100003u + unsigned(i));
        // The title line without "# " becomes the file name, so "# quiet river 4200126" is written
        // as "quiet river 4200126.md".
        const QString name = text.section(QLatin1Char('\n'), 0, 0).mid(2) + QStringLiteral(".md");
        QFile f(folder + QLatin1Char('/') + name);
        // If the file cannot be opened, nothing is written, but the name is still returned.
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
        names << name;
    }
    return names;
}

qint64 BenchTools::rawReadFolder(const QString &folder)
{
    qint64 total = 0;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.md")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(f.readAll());
        // Files that cannot be opened or are not valid UTF-8 add nothing; the total counts UTF-16
        // code units, not bytes.
        if (!decoder.hasError())
            total += text.size();
    }
    return total;
}

QProcessEnvironment BenchTools::isolatedEnvironment(const QString &home)
{
    // The environment is inherited from this process, and only the variables below are overridden.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home + QStringLiteral("/Documents"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}
