#include "display_check.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace velmaret::app {

const char kNoDisplayText[] =
    "velmaret: cannot open the display; set DISPLAY or WAYLAND_DISPLAY, or use velmaret-cli\n";

namespace {

QtMessageHandler gPrevious = nullptr;

struct THeldMessage {
  QtMsgType type;
  std::string file, function, category;
  int line;
  QString text;
};

std::vector<THeldMessage>* gHeld = nullptr;

void Replay(const THeldMessage& m) {
  const QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(), m.category.c_str());
  gPrevious(m.type, context, m.text);
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt gives up on its window system with a fatal message, after warnings that name the plugin
  // and the display; without a window system nothing of the program can run.
  if (type == QtFatalMsg && text.contains("platform plugin")) {
    std::fputs(kNoDisplayText, stderr);
    std::_Exit(1);
  }
  if (type == QtFatalMsg) {
    for (const THeldMessage& m : *gHeld) Replay(m);
    gPrevious(type, context, text);
    return;
  }
  auto copy = [](const char* t) { return std::string(t ? t : ""); };
  gHeld->push_back({type, copy(context.file), copy(context.function), copy(context.category),
                    context.line, text});
}

}  // namespace

TDisplayStartGuard::TDisplayStartGuard() {
  gHeld = new std::vector<THeldMessage>;
  gPrevious = qInstallMessageHandler(HoldStartMessage);
}

TDisplayStartGuard::~TDisplayStartGuard() {
  qInstallMessageHandler(gPrevious);
  for (const THeldMessage& m : *gHeld) Replay(m);
  delete gHeld;
  gHeld = nullptr;
}

}  // namespace velmaret::app
