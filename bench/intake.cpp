// The window's intake, from the paths to the filled list painted, for 1,000
// to 100,000 paths, so the growth is visible, each way paths come:
//   - one folder (10x10 folders or one flat folder),
//   - the files one by one on the command line (from the window shown to
//     the list painted, the settings load included),
//   - the files in one drop (a real drop event of their addresses),
//   - files dropped onto a list that already holds 100,000.
// The files are made once per size in the run's private folder, their names
// out of sorted order. Runs offscreen. A round whose list does not hold
// every path stops the benchmark with an error.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <map>
#include <memory>

#include "BenchQtMain.h"
#include "BenchTemp.h"
#include "app/Mainwindow1.h"
#include "app/Searchfile.h"

namespace tarnick {
namespace {

struct Tree {
  std::string Root;
  std::vector<std::string> Files;  // in the order made
};

// `files` files in 10x10 folders, or all in one folder when `flat`; made
// once per program run under `name`.
const Tree& MadeTree(int files, bool flat, const std::string& name = "tree") {
  static std::map<std::string, Tree> made;
  const std::string key = name + std::to_string(files) + (flat ? "flat" : "");
  if (auto it = made.find(key); it != made.end()) return it->second;
  Tree& t = made[key];
  t.Root = (bench::RunFolder() / key).string();
  const int sides = flat ? 1 : 10;
  const int perFolder = files / (sides * sides);
  t.Files.reserve(static_cast<std::size_t>(files));
  for (int a = 0; a < sides; ++a)
    for (int b = 0; b < sides; ++b) {
      const std::string folder =
          flat ? t.Root : t.Root + "/d" + std::to_string(a) + "/e" + std::to_string(b);
      QDir().mkpath(QString::fromStdString(folder));
      for (int i = 0; i < perFolder; ++i) {
        const std::string path =
            folder + "/Clip " + std::to_string((i * 7919) % perFolder) + ".avi";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) ::close(fd);
        t.Files.push_back(path);
      }
    }
  return t;
}

std::unique_ptr<TMainForm1> MakeWindow(std::vector<std::string> arguments = {}) {
  static const std::string program = [] {
    const std::string folder = (bench::RunFolder() / "program").string();
    QDir().mkpath(QString::fromStdString(folder));
    QFile(QString::fromStdString(folder + "/profile.txt")).open(QIODevice::WriteOnly);
    return folder;
  }();
  TMainFormOptions o;
  o.ProgramFolder = program;
  o.ProgramPath = program + "/tarnick";
  o.Arguments = std::move(arguments);
  o.Open = [](const std::string&, bool) {};
  return std::make_unique<TMainForm1>(o);
}

std::unique_ptr<TMainForm1> ShownWindow() {
  auto w = MakeWindow();
  w->show();
  QApplication::processEvents();
  return w;
}

// Drops the files on the window as the desktop would.
void Drop(TMainForm1& w, const QMimeData& data) {
  // A drop is only delivered where the drag entered.
  QDragEnterEvent enter(QPoint(100, 80), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  QDropEvent drop(QPointF(100, 80), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
}

QMimeData* AddressesOf(const std::vector<std::string>& files) {
  QList<QUrl> urls;
  urls.reserve(static_cast<qsizetype>(files.size()));
  for (const std::string& f : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f)));
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

// Ends the round's window outside the timing; false (and the benchmark
// stopped) when its list does not hold what was given.
bool Listed(benchmark::State& state, std::unique_ptr<TMainForm1>& w, int expected) {
  state.PauseTiming();
  const int listed = w->ListBox1->count();
  w.reset();
  state.ResumeTiming();
  state.counters["listed"] = listed;
  if (listed == expected) return true;
  const std::string why = "the list holds " + std::to_string(listed) + " of " +
                          std::to_string(expected) + " paths: nothing comparable was measured";
  state.SkipWithError(why.c_str());
  return false;
}

void BM_WindowIntakeOfAFolder(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const Tree& tree = MadeTree(files, state.range(1) != 0);
  // The folder entries are listed too.
  const int folders = state.range(1) != 0 ? 0 : 110;
  for (auto _ : state) {
    state.PauseTiming();
    auto w = ShownWindow();
    state.ResumeTiming();
    w->TakeSourcePath(tree.Root);
    QApplication::processEvents();  // the filled list painted
    if (!Listed(state, w, files + folders)) break;
  }
}
BENCHMARK(BM_WindowIntakeOfAFolder)
    ->ArgNames({"files", "flat"})
    ->ArgsProduct({{1'000, 10'000, 100'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// From 1,000 to 100,000 paths, so the growth shows; three rounds each.
void GrowingPathCounts(benchmark::internal::Benchmark* b) {
  b->ArgName("files");
  for (int n : {1'000, 2'000, 4'000, 8'000, 16'000, 100'000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->Iterations(3);
}

// Every file on the command line: the window shown, activated, the list
// taken and painted.
void BM_WindowIntakeOfTheCommandLine(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const Tree& tree = MadeTree(files, true);
  for (auto _ : state) {
    state.PauseTiming();
    auto w = MakeWindow(tree.Files);
    state.ResumeTiming();
    w->show();
    QApplication::processEvents();  // the activation takes the command line
    QApplication::processEvents();  // the filled list painted
    if (!Listed(state, w, files)) break;
  }
}
BENCHMARK(BM_WindowIntakeOfTheCommandLine)->Apply(GrowingPathCounts);

// Every file in one drop onto an empty list.
void BM_WindowIntakeOfADropOfFiles(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const std::unique_ptr<QMimeData> data(AddressesOf(MadeTree(files, true).Files));
  for (auto _ : state) {
    state.PauseTiming();
    auto w = ShownWindow();
    state.ResumeTiming();
    Drop(*w, *data);
    QApplication::processEvents();
    if (!Listed(state, w, files)) break;
  }
}
BENCHMARK(BM_WindowIntakeOfADropOfFiles)->Apply(GrowingPathCounts);

// `range(0)` files dropped onto a list of 100,000 (taken from a folder
// before the timing).
void BM_WindowDropOntoAListOf100k(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const Tree& full = MadeTree(100'000, true);
  const std::unique_ptr<QMimeData> data(AddressesOf(MadeTree(files, true, "more").Files));
  for (auto _ : state) {
    state.PauseTiming();
    auto w = ShownWindow();
    w->TakeSourcePath(full.Root);
    QApplication::processEvents();
    state.ResumeTiming();
    Drop(*w, *data);
    QApplication::processEvents();
    if (!Listed(state, w, 100'000 + files)) break;
  }
}
BENCHMARK(BM_WindowDropOntoAListOf100k)
    ->ArgName("files")
    ->Arg(1)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The search alone over the folder trees, as the window runs it (no
// details): what is left of a folder's intake is the list's own cost. With
// details, every entry is looked up for its size and rights.
void BM_SearchAloneOfTheSameFolder(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const Tree& tree = MadeTree(files, state.range(1) != 0);
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    TSearchFile search;
    search.SetRecursive(true);
    search.SetDirectory(tree.Root);
    search.SetSearchName("*.*");
    search.SetDetails(state.range(2) != 0);
    search.SetOnFind(
        [&](TSearchFile*, const std::string&, const TSearchFileData&, bool&) { ++found; });
    search.Search();
    if (found < static_cast<std::size_t>(files)) {
      state.SkipWithError("the search did not find every file");
      break;
    }
  }
  state.counters["entries"] = static_cast<double>(found);
}
BENCHMARK(BM_SearchAloneOfTheSameFolder)
    ->ArgNames({"files", "flat", "details"})
    ->ArgsProduct({{10'000, 100'000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace tarnick

TARNICK_BENCHMARK_MAIN_WIDGETS()
