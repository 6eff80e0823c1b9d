#pragma once
// The mains of the benchmarks that start processes through Qt.
#include <QCoreApplication>

#include "BenchMain.h"

#define TARNICK_BENCHMARK_RUN() return ::tarnick::bench::RunBenchmarks(argc, argv)

#define TARNICK_BENCHMARK_MAIN_QT()   \
  int main(int argc, char** argv) {   \
    QCoreApplication app(argc, argv); \
    TARNICK_BENCHMARK_RUN();          \
  }

// With widgets, drawn offscreen (the user of it includes QApplication).
#define TARNICK_BENCHMARK_MAIN_WIDGETS()     \
  int main(int argc, char** argv) {          \
    qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QApplication app(argc, argv);            \
    TARNICK_BENCHMARK_RUN();                 \
  }
