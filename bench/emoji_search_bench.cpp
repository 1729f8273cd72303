// The emoji pickers' search as a user types: every keystroke of a few names searched over the whole
// emoji set the system installs, and the results handed to the grid's model as it would show them.
// Reports the time per keystroke; the file's parse once, as the first picker pays it.

#include "platform/emoji_data_set.h"
#include "presentation/widgets/emoji/emoji_picker_model.h"

#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace vintorra;

namespace {

const EmojiDataSet &systemSet() {
    static const EmojiDataSet set = EmojiDataSet::load(EmojiDataSet::systemFilePath());
    return set;
}

// Each prefix of each word, as typed.
QStringList keystrokes() {
    QStringList typed;
    for (const QString &word : {QStringLiteral("face with tears"), QStringLiteral("dog"), QStringLiteral("flag ru"),
                               QStringLiteral("heart"), QStringLiteral("zzz not there")}) {
        for (qsizetype n = 1; n <= word.size(); ++n) typed.append(word.left(n));
    }
    return typed;
}

void BM_EmojiSetParse(benchmark::State &state) {
    QFile file(EmojiDataSet::systemFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the unicode-data package is not installed");
        return;
    }
    const QByteArray content = file.readAll();
    for (auto _ : state) benchmark::DoNotOptimize(EmojiDataSet::parse(content).size());
}
BENCHMARK(BM_EmojiSetParse)->Unit(benchmark::kMillisecond);

void BM_EmojiSearchPerKeystroke(benchmark::State &state) {
    const EmojiDataSet &set = systemSet();
    if (set.isEmpty()) {
        state.SkipWithError("the unicode-data package is not installed");
        return;
    }
    const QStringList typed = keystrokes();
    qsizetype found = 0;
    for (auto _ : state) {
        for (const QString &text : typed) found += set.search(text).size();
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * typed.size());
    state.counters["emoji"] = static_cast<double>(set.size());
    // Seconds per keystroke (printed with an SI suffix: "u" is microseconds).
    state.counters["per_keystroke"] = benchmark::Counter(
        static_cast<double>(typed.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EmojiSearchPerKeystroke)->Unit(benchmark::kMillisecond);

// The search and the grid's row-level update together, as the picker does when its pause ends.
void BM_EmojiPickerKeystrokeWithGrid(benchmark::State &state) {
    const EmojiDataSet &set = systemSet();
    if (set.isEmpty()) {
        state.SkipWithError("the unicode-data package is not installed");
        return;
    }
    const QStringList typed = keystrokes();
    EmojiGridModel grid;
    grid.show(set.category(EmojiCategory::smileys));
    for (auto _ : state) {
        for (const QString &text : typed) grid.show(set.search(text));
        grid.show(set.category(EmojiCategory::smileys));  // the field cleared
    }
    state.SetItemsProcessed(state.iterations() * (typed.size() + 1));
    state.counters["per_keystroke"] = benchmark::Counter(
        static_cast<double>(typed.size() + 1), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EmojiPickerKeystrokeWithGrid)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
