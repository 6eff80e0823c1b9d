// The window's intake of a big folder: from the path to the filled list, for
// 10,000 and 100,000 files in 10x10 folders and in one flat folder (made
// once in a private folder), so the growth is visible. Runs offscreen.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>

#include "BenchQtMain.h"
#include "app/Mainwindow1.h"
#include "app/Searchfile.h"

namespace tarnick {
namespace {

// 10x10 folders, or all the files in one folder when `flat`; names out of
// their sorted order.
std::string MakeTree(const QTemporaryDir& dir, int files, bool flat) {
  const QString root = dir.filePath(QString("tree%1%2").arg(files).arg(flat ? "flat" : ""));
  const int sides = flat ? 1 : 10;
  const int perFolder = files / (sides * sides);
  for (int a = 0; a < sides; ++a)
    for (int b = 0; b < sides; ++b) {
      const QString folder = flat ? root : QString("%1/d%2/e%3").arg(root).arg(a).arg(b);
      QDir().mkpath(folder);
      for (int i = 0; i < perFolder; ++i) {
        const std::string path =
            QString("%1/Clip %2.avi").arg(folder).arg((i * 7919) % perFolder).toStdString();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) ::close(fd);
      }
    }
  return root.toStdString();
}

void BM_WindowIntakeOfAFolder(benchmark::State& state) {
  QTemporaryDir dir;
  const int files = static_cast<int>(state.range(0));
  const std::string root = MakeTree(dir, files, state.range(1) != 0);
  QFile(dir.filePath("profile.txt")).open(QIODevice::WriteOnly);
  int listed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TMainFormOptions o;
    o.ProgramFolder = dir.path().toStdString();
    o.ProgramPath = o.ProgramFolder.value() + "/tarnick";
    o.Arguments = std::vector<std::string>{};
    o.Open = [](const std::string&, bool) {};
    TMainForm1 w(o);
    w.show();
    QApplication::processEvents();
    state.ResumeTiming();
    w.TakeSourcePath(root);
    QApplication::processEvents();  // the filled list painted
    listed = w.ListBox1->count();
  }
  state.counters["files"] = listed;
}
// The search alone over the same tree, as the window runs it (no details):
// what is left of the intake is the list's own cost. With details, every
// entry is looked up for its size and times.
void BM_SearchAloneOfTheSameFolder(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string root = MakeTree(dir, static_cast<int>(state.range(0)), state.range(1) != 0);
  std::size_t found = 0;
  for (auto _ : state) {
    TSearchFile search;
    search.SetRecursive(true);
    search.SetDirectory(root);
    search.SetSearchName("*.*");
    search.SetDetails(state.range(2) != 0);
    search.SetOnFind(
        [&](TSearchFile*, const std::string&, const TSearchFileData&, bool&) { ++found; });
    search.Search();
  }
  state.counters["entries"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchAloneOfTheSameFolder)
    ->ArgNames({"files", "flat", "details"})
    ->ArgsProduct({{10'000, 100'000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

BENCHMARK(BM_WindowIntakeOfAFolder)
    ->ArgNames({"files", "flat"})
    ->ArgsProduct({{10'000, 100'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace tarnick

TARNICK_BENCHMARK_MAIN_WIDGETS()
