// velmaret-cli jad JAR...: one descriptor per JAR, as the window's create command writes it.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "archive/unzip/un_zip.h"
#include "cli/cli_commands.h"
#include "descriptor/create_jad.h"
#include "descriptor/error_box.h"
#include "platform/exception.h"
#include "platform/ui_hooks.h"

namespace velmaret::cli {

namespace {

const char kJadUsage[] =
    "Usage: velmaret-cli jad JAR...\n"
    "\n"
    "Writes each JAR's Java Application Descriptor beside it (game.jar gives game.jad): the\n"
    "JAR's size and file name, then the lines of its manifest, each ended by CR LF, with\n"
    "continuation lines joined, and per-entry sections (Name: ...) and the manifest's own\n"
    "MIDlet-Jar-Size and MIDlet-Jar-URL left out. Prints each descriptor's path.\n"
    "Stops at the first JAR that fails (exit status 1).\n";

// A list that holds one JAR path, as the window's list would for a single create command.
class TSingleJarList : public TJadListHost {
 public:
  explicit TSingleJarList(std::string path) : items_{std::move(path)} {}
  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Item(int index) const override {
    if (index < 0 || index >= Count())
      throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
  }
  void Delete(int index) override {
    if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
  }
  void ShowEmptyListError(const std::string& text) override {
    std::fprintf(stderr, "velmaret-cli: %s\n", text.c_str());
  }
  void RunOpenCommand() override {}  // there is no file dialog here

 private:
  std::vector<std::string> items_;
};

// Shows the reader's progress on a terminal as one line that is rewritten in place.
class TProgressLine {
 public:
  explicit TProgressLine(TUnJar& unJar) : unJar_(unJar), enabled_(::isatty(STDERR_FILENO) == 1) {
    if (!enabled_) return;
    unJar_.OnProgress = [this](TZipCommon*, uint8_t, uint8_t byArchive) { Show(byArchive); };
  }
  ~TProgressLine() { unJar_.OnProgress = nullptr; }
  void SetJar(const std::string& jar) {
    jar_ = jar;
    last_ = -1;
  }
  void Clear() {
    if (enabled_ && shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
  }

 private:
  void Show(int percent) {
    if (percent == last_) return;
    last_ = percent;
    std::fprintf(stderr, "\r\033[K%s: %d%%", jar_.c_str(), percent);
    std::fflush(stderr);
    shown_ = true;
  }

  TUnJar& unJar_;
  bool enabled_;
  bool shown_ = false;
  int last_ = -1;
  std::string jar_;
};

}  // namespace

int RunJadCommand(const std::vector<std::string>& args) {
  std::vector<std::string> jars;
  bool options = true;
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "-h" || arg == "--help")) {
      std::fputs(kJadUsage, stdout);
      return 0;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "velmaret-cli: unknown option '%s'\n", arg.c_str());
      return 2;
    } else {
      jars.push_back(arg);
    }
  }
  if (jars.empty()) {
    std::fputs(kJadUsage, stderr);
    return 2;
  }

  TUnJar unJar1(nullptr);
  TProgressLine progress(unJar1);
  std::string current;
  // A message box of the reader (a decoding failure) is shown and the work goes on.
  TUiHooksScope hooks({.processMessages = nullptr, .showMessage = [&](const std::string& text) {
                         progress.Clear();
                         std::fprintf(stderr, "velmaret-cli: %s: %s\n", current.c_str(),
                                      text.c_str());
                       }});
  int status = 0;
  for (const std::string& jar : jars) {
    current = jar;
    progress.SetJar(jar);
    TSingleJarList list(jar);
    try {
      CreateJad(list, unJar1, 0);
      progress.Clear();
      std::printf("%s\n", DescriptorPath(jar).c_str());
      std::fflush(stdout);
    } catch (const Exception& e) {
      progress.Clear();
      std::fprintf(stderr, "velmaret-cli: %s: %s\n", jar.c_str(),
                   ErrorBoxText(e.Message()).c_str());
      status = 1;
    } catch (const std::exception& e) {
      progress.Clear();
      std::fprintf(stderr, "velmaret-cli: %s: %s\n", jar.c_str(), ErrorBoxText(e.what()).c_str());
      status = 1;
    }
    if (status != 0) break;
  }
  return status;
}

}  // namespace velmaret::cli
