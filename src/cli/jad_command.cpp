// velmaret-cli jad JAR...: one descriptor per JAR, as the window's create command writes it.
#include <cstdio>
#include <exception>
#include <string>

#include "archive/unzip/un_zip.h"
#include "cli/cli_commands.h"
#include "cli/progress_line.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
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
    "JAR's size and file name, then every line of its manifest. Prints each descriptor's path.\n"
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
      return UsageError("jad", "unknown option '" + arg + "'");
    } else {
      jars.push_back(arg);
    }
  }
  if (jars.empty()) return UsageError("jad", "no JAR given");

  TUnJar unJar1(nullptr);
  TProgressLine progress;
  std::string current;
  if (progress.Enabled())
    unJar1.OnProgress = [&](TZipCommon*, uint8_t, uint8_t byArchive) {
      progress.Show(current + ": " + std::to_string(byArchive) + "%");
    };
  // A message box of the reader (a decoding failure) is shown and the work goes on.
  TUiHooksScope hooks({.processMessages = nullptr, .showMessage = [&](const std::string& text) {
                         progress.Print("velmaret-cli: " + current + ": " + text);
                       }});
  int status = 0;
  for (const std::string& jar : jars) {
    current = jar;
    TSingleJarList list(jar);
    try {
      CreateJad(list, unJar1, 0);
      progress.Clear();
      std::printf("%s\n", TerminalSafe(DescriptorPath(jar)).c_str());
      std::fflush(stdout);
    } catch (const Exception& e) {
      progress.Print("velmaret-cli: " + jar + ": " + ErrorBoxText(e.Message()));
      status = 1;
    } catch (const std::exception& e) {
      progress.Print("velmaret-cli: " + jar + ": " + ErrorBoxText(e.what()));
      status = 1;
    }
    if (status != 0) break;
  }
  return status;
}

}  // namespace velmaret::cli
