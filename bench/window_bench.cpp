// Benchmark driver for the window's create all (built with -DVELMARET_BENCH=ON, run by
// window.sh).
//   window_bench JAR...   starts the program's window (on the platform QT_QPA_PLATFORM names)
//                         with the JARs in its list and runs create all, as Ctrl+J does. Prints
//                         the time of each thousand items to stderr; exits 0 when every item
//                         was written.
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "app_shell.h"
#include "main_module.h"
#include "qt_settings.h"

int main(int argc, char* argv[]) {
  using namespace velmaret::app;
  QElapsedTimer sinceStart;
  sinceStart.start();
  TurnOffQtUserSettings();
  QApplication application(argc, argv);
  QApplication::setApplicationName(kApplicationTitle);
  const std::vector<std::string> paths(argv + 1, argv + argc);

  TForm1 form1;
  form1.show();
  form1.OpenPaths(paths);
  const int count = form1.Count();
  std::fprintf(stderr, "window shown, %d items listed: %.3f s\n", count,
               sinceStart.nsecsElapsed() / 1e9);

  QElapsedTimer clock;
  std::vector<qint64> marks;
  int removed = 0;
  QObject::connect(&form1.ListBox1->Items(), &QAbstractItemModel::rowsRemoved, [&] {
    if (++removed % 1000 == 0) marks.push_back(clock.nsecsElapsed());
  });
  clock.start();
  form1.ToolButton2Click();
  const qint64 total = clock.nsecsElapsed();

  qint64 last = 0;
  for (size_t i = 0; i < marks.size(); ++i) {
    std::fprintf(stderr, "items %6zu-%6zu: %8.1f ms\n", i * 1000 + 1, (i + 1) * 1000,
                 (marks[i] - last) / 1e6);
    last = marks[i];
  }
  std::fprintf(stderr, "create all, %d items: %.3f s\n", count, total / 1e9);
  return form1.Count() == 0 && count == static_cast<int>(paths.size()) ? 0 : 1;
}
