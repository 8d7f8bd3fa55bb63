// velmaret-cli serve [--listen ADDR:PORT] [--url-base URL] DIR: the suites below DIR over the
// air, until SIGINT or SIGTERM.
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/command_options.h"
#include "cli/standard_streams.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "descriptor/jar_url.h"
#include "platform/exception.h"
#include "platform/ui_hooks.h"
#include "serve/ota_server.h"

namespace velmaret::cli {

namespace {

// The default address in this text repeats TServeOptions::listen; the two must change together.
const char kServeUsage[] =
    "Usage: velmaret-cli serve [--listen ADDR:PORT] [--url-base URL] DIR\n"
    "\n"
    "Serves the MIDlet suites below DIR to phones over HTTP until it is stopped (Ctrl-C or\n"
    "SIGTERM): at / a page with a link to each suite's descriptor; each .jad, made on request\n"
    "as jad would write it (updated from the .jad beside the JAR), with an absolute\n"
    "MIDlet-Jar-URL back to this server and a MIDlet-Install-Notify for the phone's install\n"
    "report (unless the suite is signed or has one); and each JAR, also in byte ranges.\n"
    "Install reports are printed, one line each. Nothing is written into DIR, and nothing but\n"
    "the page, the JARs and their descriptors is served (no hidden files, nothing outside DIR).\n"
    "\n"
    "Options:\n"
    "  --listen ADDR:PORT   the address to take (default 127.0.0.1:8080; port 0: a free\n"
    "                       one); --listen 0.0.0.0:8080 serves the phones of the network\n"
    "  --url-base URL       the http or https address written into descriptors, for a\n"
    "                       server behind a proxy (default: the address a request reached)\n"
    "  -h, --help           show this help\n"
    "\n"
    "Example:\n"
    "  velmaret-cli serve --listen 0.0.0.0:8080 ~/midlets\n";

struct TServeOptions {
  std::string folder;
  std::string listen = "127.0.0.1:8080";
  std::string urlBase;
};

// Reads the arguments; -1 to go on, else the exit status.
int ParseServeOptions(const std::vector<std::string>& args, TServeOptions& options) {
  const std::vector<TCommandOption> table = {
      {0, "listen", "ADDR:PORT, a numeric address and a port",
       [&](const std::string& value) {
         options.listen = value;
         return ParseListenAddress(value).has_value();
       }},
      {0, "url-base", "an absolute http or https URL",
       [&](const std::string& value) {
         options.urlBase = value;
         return IsHttpUrl(value);
       }},
  };
  std::vector<std::string> folders;
  if (int status = ParseCommandOptions("serve", args, table, kServeUsage, folders); status >= 0)
    return status;
  if (folders.empty()) return UsageError("serve", "no folder given");
  if (folders.size() > 1) return UsageError("serve", "one folder only");
  options.folder = folders[0];
  return -1;
}

void PrintLine(const std::string& line) {
  std::printf("%s\n", TerminalSafe(line).c_str());
  FlushStandardOutput();
}

// The addresses of this machine that phones on its networks can reach, for a server that
// listens on all of them.
std::vector<std::string> NetworkAddresses(const sockaddr* bound) {
  // Stays empty when the interfaces cannot be listed; the caller then prints no phone addresses
  // and goes on serving.
  std::vector<std::string> found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != bound->sa_family || IsLoopback(i->ifa_addr))
      continue;
    // The interface's address is copied because the bound port has to be written into it;
    // sockaddr_storage has the size and alignment for either family.
    sockaddr_storage address{};
    std::memcpy(&address, i->ifa_addr,
                bound->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    // The port is at the same place in both families.
    reinterpret_cast<sockaddr_in*>(&address)->sin_port =
        reinterpret_cast<const sockaddr_in*>(bound)->sin_port;
    found.push_back(AddressText(reinterpret_cast<sockaddr*>(&address)));
  }
  freeifaddrs(list);
  return found;
}

// Compared as text, so that one test covers the wildcard of IPv4 and that of IPv6.
bool IsAnyAddress(const sockaddr* address) {
  return HostText(address) == "0.0.0.0" || HostText(address) == "::";
}

}  // namespace

int RunServeCommand(const std::vector<std::string>& args) {
  TServeOptions options;
  int status = ParseServeOptions(args, options);
  if (status >= 0) return status;

  // The signals that stop the server are taken by this thread alone, also from the serving
  // threads that start after this; a client that goes away kills nothing.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A new thread inherits the mask of the thread that creates it, so this must come before the
  // server starts. Blocking also holds back the default action, which would end the process, and
  // keeps the signal pending for sigwait.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // This covers standard output too: when its reader has gone, a write fails with EPIPE instead of
  // ending the server.
  signal(SIGPIPE, SIG_IGN);
  TUiHooksScope hooks({.processMessages = nullptr, .showMessage = nullptr});

  TServeSettings settings;
  settings.folder = options.folder;
  // The dereference relies on ParseServeOptions having turned down text that does not parse. A new
  // default for listen must parse as well, since the option's check never sees it.
  settings.listen = *ParseListenAddress(options.listen);
  settings.urlBase = options.urlBase;
  try {
    TOtaServer server(settings);
    // Set before Start, so that no report can come in while there is no handler.
    server.OnInstallReport = [](const TInstallReport& report) {
      PrintLine(FormatInstallReport(report));
    };
    server.Start();
    // The port shown below is taken from the bound address, not from the options: with port 0 the
    // number is chosen only when the socket is bound.
    const sockaddr* bound = server.BoundAddress();
    // The cast reads the port of either family; ntohs turns it from network order, so the bytes 1F
    // 90 give 8080.
    const std::string port =
        std::to_string(ntohs(reinterpret_cast<const sockaddr_in*>(bound)->sin_port));
    std::string first =
        "Serving " + options.folder + " at http://" + AddressText(bound) + "/ (Ctrl-C stops";
    if (IsLoopback(bound))
      first += "; only this machine can reach it, --listen 0.0.0.0:" + port + " serves phones";
    PrintLine(first + ")");
    if (IsAnyAddress(bound))
      for (const std::string& address : NetworkAddresses(bound))
        PrintLine("Phones on the network open http://" + address + "/");

    int signal = 0;
    // Takes the signal off the pending set, so the poll below sees only a further one.
    sigwait(&stopSignals, &signal);
    // The requests in flight are answered; a second signal stops at once.
    server.Quiesce();
    // A zero timeout makes sigtimedwait a poll: it returns a pending signal's number, or -1 at
    // once when there is none. A second Ctrl-C is thus noticed after the current WaitIdle, which
    // is asked to wait 100 ms.
    const timespec now{0, 0};
    while (!server.WaitIdle(std::chrono::milliseconds(100)))
      if (sigtimedwait(&stopSignals, nullptr, &now) > 0) break;
    server.Stop();
  } catch (const Exception& e) {
    // The server is local to the try block, so it has been destroyed before this message is
    // printed.
    PrintErrorLine("velmaret-cli: " + e.Message());
    return 1;
  }
  return 0;
}

}  // namespace velmaret::cli
