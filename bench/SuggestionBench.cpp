#include "BenchRegistry.h"
#include "BenchTools.h"

#include "suggestions/SuggestionPrompt.h"

#include <cstdio>

// The suggestion rules run on the main thread after every keystroke (the
// gate) and for every request (the prompt). Each is timed against copying
// the text before the caret, which the editor does for every request anyway,
// so the ratio shows whether the rules cost more than touching the text once.
VELLOMAR_BENCH(suggestion_rules, "automatic gate, prompt and cleaning against a copy of the text, 1 KB to 4 MB")
{
    std::printf("%-10s %12s %12s %12s %12s %12s\n", "text", "copy ms", "eager ms", "calm ms", "build ms",
                "worst/copy");
    for (int kib : {1, 64, 1024, 4096}) {
        QString text;
        unsigned seed = 7;
        while (text.size() < kib * 1024)
            text += BenchTools::markdownText(4000, seed++);
        text.truncate(kib * 1024);
        text += QStringLiteral("and the last words ");
        const qsizetype caret = text.size();

        const int runs = kib >= 1024 ? 31 : 301;
        volatile qsizetype sink = 0;
        const double copy = BenchTools::medianMs(runs, [&] {
            QString before = text.left(caret);
            before.detach();
            sink = sink + before.size();
        });
        const double eager = BenchTools::medianMs(runs, [&] {
            sink = sink + SuggestionPrompt::automaticGate(text, caret, SuggestionMode::eager).isDelay();
        });
        const double calm = BenchTools::medianMs(runs, [&] {
            sink = sink + SuggestionPrompt::automaticGate(text, caret, SuggestionMode::calm).isDelay();
        });
        const double build = BenchTools::medianMs(runs, [&] {
            sink = sink + SuggestionPrompt::build(text).prompt.size();
        });
        const double worst = std::max({eager, calm, build});
        std::printf("%-10s %12.4f %12.4f %12.4f %12.4f %12.2f\n", qPrintable(QString::number(kib) + " KiB"), copy,
                    eager, calm, build, copy > 0 ? worst / copy : 0.0);
    }

    const QString raw = QStringLiteral(" and then the rain came down over the hills, slow and grey.\nNext line");
    const QString context = QStringLiteral("We walked for hours");
    volatile int sink = 0;
    const double clean = BenchTools::medianMs(2001, [&] {
        sink = sink + int(SuggestionPrompt::clean(raw, context, true).has_value());
    });
    std::printf("clean() of a 24-token output: %.4f ms\n", clean);
    return 0;
}
