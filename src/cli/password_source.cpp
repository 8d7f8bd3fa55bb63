/*
 * Supplies the password of a key, from the first line of a file when one is set, else by asking on
 * the controlling terminal with echo off. Get does this once and keeps the answer for later calls.
 * While the terminal is quiet, its settings are also held in globals, so that a signal handler can
 * restore them.
 */
#include "cli/password_source.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "cli/terminal_text.h"
#include "signing/signing_error.h"

namespace velmaret::cli {

namespace {

// The terminal's settings while its echo is off, for a signal to put back.
int gTerminal = -1;
struct termios gSaved;

// Turns echo back on, then raises the signal again under its default action, so the process still
// ends by that signal.
void RestoreAndRaise(int signal) {
  if (gTerminal >= 0) tcsetattr(gTerminal, TCSAFLUSH, &gSaved);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Reads one line byte by byte, so that nothing of the password stays in a buffer; without its
// line end. False on a read error.
bool ReadSecretLine(int fd, TSecretText& line) {
  // End of input ends the line like '\n' does, so an empty file gives an empty password, not an
  // error.
  for (;;) {
    char c = 0;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0 || c == '\n') break;
    line.Append(c);
    c = 0;
  }
  if (!line.Text().empty() && line.Text().back() == '\r') {
    TSecretText trimmed;
    for (size_t i = 0; i + 1 < line.Text().size(); ++i) trimmed.Append(line.Text()[i]);
    line = std::move(trimmed);
  }
  return true;
}

void WriteAll(int fd, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) at += static_cast<size_t>(n);
  }
}

// Asks on the controlling terminal with echo off; none without a terminal.
std::optional<TSecretText> AskTerminal(const std::string& keyName) {
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return std::nullopt;
  struct termios saved;
  if (tcgetattr(tty, &saved) != 0) {
    ::close(tty);
    return std::nullopt;
  }
  struct termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  // Filled in before gTerminal and the handlers are set, because the handler restores gSaved as
  // soon as gTerminal is valid.
  gSaved = saved;
  gTerminal = tty;
  auto oldInt = std::signal(SIGINT, RestoreAndRaise);
  auto oldTerm = std::signal(SIGTERM, RestoreAndRaise);
  auto oldHup = std::signal(SIGHUP, RestoreAndRaise);
  WriteAll(tty, "Password for " + TerminalSafe(keyName) + ": ");
  std::optional<TSecretText> password;
  // If echo cannot be turned off, nothing is read and the result is none.
  if (tcsetattr(tty, TCSAFLUSH, &quiet) == 0) {
    TSecretText line;
    if (ReadSecretLine(tty, line)) password = std::move(line);
    tcsetattr(tty, TCSAFLUSH, &saved);
  }
  WriteAll(tty, "\n");
  gTerminal = -1;
  std::signal(SIGINT, oldInt);
  std::signal(SIGTERM, oldTerm);
  std::signal(SIGHUP, oldHup);
  ::close(tty);
  return password;
}

}  // namespace

const TSecretText* TPasswordSource::Get() {
  if (!read_) {
    // Set before the attempt, so neither a failure nor a missing terminal leads to a second one.
    read_ = true;
    if (!file_.empty()) {
      int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) throw ESigningError(file_ + ": " + std::strerror(errno));
      TSecretText line;
      bool ok = ReadSecretLine(fd, line);
      // Saved at once, since close may change errno.
      int error = errno;
      ::close(fd);
      if (!ok) throw ESigningError(file_ + ": " + std::strerror(error));
      password_ = std::move(line);
    } else {
      password_ = AskTerminal(keyName_);
    }
  }
  return password_ ? &*password_ : nullptr;
}

}  // namespace velmaret::cli
