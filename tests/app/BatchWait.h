#pragma once
// Batches of the window, started and followed through the event loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/BatchDriver.h"

namespace tarnick::apptest {

// Starts a batch and lets the event loop turn until it has ended.
inline BatchResult RunBatch(TBatchDriver& driver, const BatchRequest& request,
                            int timeoutMs = 60000) {
  std::optional<BatchResult> result;
  QEventLoop loop;
  auto previous = driver.OnBatchEnded;
  driver.OnBatchEnded = [&](const BatchResult& r) {
    if (previous) previous(r);
    result = r;
    loop.quit();
  };
  if (driver.Start(request)) {
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!result) loop.exec();
  }
  driver.OnBatchEnded = previous;
  return result.value_or(BatchResult{});
}

// Lets the event loop turn until the batch in progress has ended.
inline bool WaitForBatch(const TBatchDriver& driver, int timeoutMs = 60000) {
  QElapsedTimer t;
  t.start();
  while (driver.IsRunning()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  QCoreApplication::processEvents();
  return true;
}

// Every change of a widget's enabled state, in order.
class EnabledChanges : public QObject {
 public:
  explicit EnabledChanges(QWidget& w) { w.installEventFilter(this); }
  std::vector<bool> Changes;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::EnabledChange)
      Changes.push_back(static_cast<QWidget*>(o)->isEnabled());
    return false;
  }
};

}  // namespace tarnick::apptest
