// What a screen reader asks of a pane's text, in the middle of one line of the given millions of
// UTF-16 units (argument): the character, word, sentence, line and paragraph at an offset, and the
// text of a short range. Each answer reads only the text around the offset, so the time stays that
// of a short line whatever the line's length; peak memory is measured from outside
// (`/usr/bin/time -v` with `--benchmark_filter` picking one case) and stays the text's own.
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

#include "app/editor/pane_text_accessibility.h"
#include "app/text/pane_text.h"

namespace brindleaf {
namespace {

namespace Access = PaneTextAccessibility;

const PaneText& longLine(std::int64_t millions) {
    static std::map<std::int64_t, std::unique_ptr<PaneText>> made;
    auto& text = made[millions];
    if (!text) {
        const std::u16string words = u"Markup <w:t>word of the text.</w:t> ";
        std::u16string line;
        line.reserve(static_cast<std::size_t>(millions) * 1'000'000);
        while (line.size() + words.size() <= line.capacity()) line += words;
        text = std::make_unique<PaneText>();
        text->setText(SharedText(std::move(line)));
    }
    return *text;
}

void boundaries(benchmark::State& state, QAccessible::TextBoundaryType type) {
    const PaneText& text = longLine(state.range(0));
    const Access::Source source{text, PaneSelection::caret(0), {}};
    int offset = text.size() / 2;
    for (auto _ : state) {
        const Access::Range range = Access::rangeAt(source, offset, type);
        benchmark::DoNotOptimize(Access::text(source, range.start, range.end));
        offset += 7;
    }
}

void characterAt(benchmark::State& state) {
    boundaries(state, QAccessible::CharBoundary);
}
void wordAt(benchmark::State& state) {
    boundaries(state, QAccessible::WordBoundary);
}
void sentenceAt(benchmark::State& state) {
    boundaries(state, QAccessible::SentenceBoundary);
}
void lineAt(benchmark::State& state) {
    boundaries(state, QAccessible::LineBoundary);
}
void paragraphAt(benchmark::State& state) {
    boundaries(state, QAccessible::ParagraphBoundary);
}

BENCHMARK(characterAt)->Arg(1)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(wordAt)->Arg(1)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(sentenceAt)->Arg(1)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(lineAt)->Arg(1)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(paragraphAt)->Arg(1)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brindleaf
