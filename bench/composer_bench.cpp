// The composer's work per keystroke in a message near the limit: a 4,000-character text with bold,
// italic and code runs over 40 lines, typed into in the middle (the edit that moves the most
// masks), with what the composer asks after every keystroke: the Markdown (length and counter) and
// the active formats (the toolbar); then a format toggled over a selection, and a whole field drawn
// by the highlighter the text field uses.
#include "presentation/widgets/composer/composer_text_styler.h"
#include "presentation/widgets/composer/message_composer_model.h"
#include "presentation/widgets/composer/rich_text_controller.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

using namespace vintorra;

namespace {

// 40 lines of 99 characters and a line break: words, a third of them bold, some italic, some code.
void fill(RichTextEditingController &c) {
    QString text;
    for (int line = 0; line < 40; ++line) {
        QString l = line % 5 == 0 ? QStringLiteral("- ") : QString();
        while (l.size() < 99) l += QStringLiteral("слово ");
        text += l.left(99) + QLatin1Char('\n');
    }
    c.setValue({text, 0, 0});
    for (int i = 0; i < text.size(); i += 18) {
        c.setSelection(i, qMin(i + 6, int(text.size())));
        c.toggleFormat(i % 54 == 0 ? textformat::code : i % 36 == 0 ? textformat::italic : textformat::bold);
    }
}

void BM_TypeInTheMiddle(benchmark::State &state) {
    RichTextEditingController c;
    fill(c);
    int caret = int(c.text().size()) / 2;
    qint64 length = 0;
    for (auto _ : state) {
        QString text = c.text();
        text.insert(caret, QLatin1Char('x'));
        ++caret;
        c.setValue({text, caret, caret});
        length += c.toMarkdown().size();
        benchmark::DoNotOptimize(c.activeFormats());
        if (c.text().size() > 4100) {  // back to the size near the limit
            state.PauseTiming();
            c.clear();
            fill(c);
            caret = int(c.text().size()) / 2;
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(length);
    state.counters["chars"] = double(c.text().size());
    state.SetLabel("per keystroke: edit, Markdown, active formats");
}
BENCHMARK(BM_TypeInTheMiddle)->Unit(benchmark::kMicrosecond);

void BM_ToggleBoldOverALine(benchmark::State &state) {
    RichTextEditingController c;
    fill(c);
    for (auto _ : state) {
        c.setSelection(2000, 2099);
        c.toggleFormat(textformat::bold);
        benchmark::DoNotOptimize(c.toMarkdown());
    }
}
BENCHMARK(BM_ToggleBoldOverALine)->Unit(benchmark::kMicrosecond);

void BM_DrawTheWholeField(benchmark::State &state) {
    MessageComposerModel composer;
    fill(*composer.controller());
    QTextDocument document(composer.controller()->text());
    ComposerHighlighter highlighter(&document, &composer);
    for (auto _ : state) highlighter.rehighlight();
    state.SetLabel("all 40 lines, once per format change");
}
BENCHMARK(BM_DrawTheWholeField)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
