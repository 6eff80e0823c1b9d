// Cost of the progress bar's paints: the whole bar and the band a position
// change repaints at once while the batch keeps the user-interface thread.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include "BenchMain.h"
#include "controls/Dxfprogressbar.h"

namespace {

// Built and set up on the first call only, which comes from a benchmark and so after main's
// QApplication exists; both benchmarks share it and set their own maximum and position.
tarnick::TdxfProgressBar& WindowBar() {
  static tarnick::TdxfProgressBar bar;
  static bool made = false;
  if (!made) {
    bar.SetBounds(0, 0, 300, 15);
    bar.SetBarBevelOuter(tarnick::bvNone);
    bar.SetBeginColor(tarnick::clGray);
    bar.SetEndColor(tarnick::clWhite);
    bar.SetOrientation(tarnick::orHorizontal);
    bar.SetShowText(true);
    bar.SetStyle(tarnick::sExSolid);
    bar.Font().SetName("ＭＳ Ｐゴシック");
    bar.Font().SetHeight(-11);
    made = true;
  }
  return bar;
}

void BM_WholeBar(benchmark::State& state) {
  auto& bar = WindowBar();
  // Position 3 of 4 gives a part-way bar; only the last round's snapshot decides `painted`.
  bar.SetMax(4);
  bar.SetPosition(3);
  bool painted = false;
  for (auto _ : state) {
    const QImage& shot = bar.Snapshot();
    painted = !shot.isNull();
    benchmark::DoNotOptimize(shot.constBits());
  }
  if (!painted) state.SkipWithError("the bar painted nothing");
}
BENCHMARK(BM_WholeBar);

void BM_PositionStep(benchmark::State& state) {
  auto& bar = WindowBar();
  bar.SetMax(1000);
  int p = 0;
  for (auto _ : state) {
    // p runs 1, 2, …, 999, 0, so every round sets a position different from the one before.
    p = (p + 1) % 1000;
    bar.SetPosition(p);
  }
  // With no rounds p stays 0 while the bar may still hold the other benchmark's position, hence
  // the iteration check.
  if (state.iterations() > 0 && bar.Position() != p)
    state.SkipWithError("the position was not taken");
}
BENCHMARK(BM_PositionStep);

}  // namespace

int main(int argc, char** argv) {
  // A QT_QPA_PLATFORM the user set is kept; otherwise offscreen lets the bar paint without a
  // display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return tarnick::bench::RunBenchmarks(argc, argv);
}
