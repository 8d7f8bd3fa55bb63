/*
 * Runs the command-line server as a child process and talks to it over raw sockets. The
 * constructor forks, then waits for the first printed line and takes the port from it. Later
 * output is read from the same pipe only while Lines waits for it. Once Stop has reaped the child,
 * pid_ is -1 again, so a second Stop does nothing and the destructor sends no signal to a reused
 * process number. Exchange and RawReply need only a port.
 */
#include "serve/serve_process.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

#include "support/test_support.h"

namespace velmaret::test {

namespace {

// The steady clock keeps deadlines right when the wall clock is set during a test.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ServeProcess::ServeProcess(const std::vector<std::string>& args) {
  int pipeFds[2];
  // Close-on-exec drops both pipe ends in the child at execv; the copy dup2 makes at descriptor 1
  // does not inherit the flag and stays open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  std::vector<std::string> argv = {CliPath(), "serve", "--listen", "127.0.0.1:0"};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(pipeFds[1], 1);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    // Reached only when execv fails. _exit skips the exit handlers and the buffered output that
    // fork copied from the test process.
    _exit(127);
  }
  // While the parent held this end, read would never report the end of the output after the child
  // exits.
  close(pipeFds[1]);
  out_ = pipeFds[0];
  if (pid_ < 0) return;
  const int64_t deadline = NowMs() + 10000;
  while (firstLine_.empty() && NowMs() < deadline) {
    ReadOutput(static_cast<int>(deadline - NowMs()));
    // The first line leaves lines_, so Lines counts only what is printed after it.
    if (!lines_.empty()) {
      firstLine_ = lines_.front();
      lines_.erase(lines_.begin());
    }
  }
  // Without a match port_ stays 0, which is what Started() tests.
  std::smatch m;
  if (std::regex_search(firstLine_, m, std::regex(R"(at http://127\.0\.0\.1:(\d+)/)")))
    port_ = std::stoi(m[1]);
}

ServeProcess::~ServeProcess() {
  if (pid_ > 0) Stop(SIGTERM, 5000);
  if (out_ >= 0) close(out_);
}

std::string ServeProcess::Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void ServeProcess::ReadOutput(int timeoutMs) {
  pollfd p{out_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char buffer[4096];
  ssize_t n = read(out_, buffer, sizeof buffer);
  // At end of file poll returns at once each time, so without this pause the callers' loops would
  // spin until their deadline.
  if (n <= 0) {
    // The server has ended: nothing more comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs > 10 ? 10 : timeoutMs));
    return;
  }
  pending_.append(buffer, static_cast<size_t>(n));
  // A piece without a newline waits in pending_ for the next read: "ab\ncd" yields the line "ab"
  // and keeps "cd".
  for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    lines_.push_back(pending_.substr(0, end));
    pending_.erase(0, end + 1);
  }
}

std::vector<std::string> ServeProcess::Lines(size_t count, int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  // Lines are not used up by a call: the result holds all gathered so far, which may be more or
  // fewer than count.
  while (lines_.size() < count && NowMs() < deadline)
    ReadOutput(static_cast<int>(deadline - NowMs()));
  return lines_;
}

int ServeProcess::Stop(int signal, int timeoutMs) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  const int64_t deadline = NowMs() + timeoutMs;
  int status = 0;
  while (true) {
    // waitpid has no timeout, so the exit is polled for every 10 ms.
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (NowMs() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ServeProcess::OpenDescriptors() const {
  int count = 0;
  if (DIR* dir = opendir(("/proc/" + std::to_string(pid_) + "/fd").c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') ++count;
    closedir(dir);
  }
  return count;
}

int RawReply::Status() const {
  // The version and its space take nine characters, so the code starts at index 9. An empty reply
  // gives 0.
  if (bytes.compare(0, 9, "HTTP/1.1 ") != 0 && bytes.compare(0, 9, "HTTP/1.0 ") != 0) return 0;
  return std::atoi(bytes.c_str() + 9);
}

std::string RawReply::Header(const std::string& name) const {
  const std::string head = bytes.substr(0, bytes.find("\r\n\r\n"));
  std::smatch m;
  // The leading CRLF ties the name to the start of a header line. The name goes into the pattern
  // as it is, so it is read as a regular expression.
  if (std::regex_search(head, m, std::regex("\r\n" + name + ": ([^\r]*)", std::regex::icase)))
    return m[1];
  return "";
}

std::string RawReply::Body() const {
  size_t end = bytes.find("\r\n\r\n");
  return end == std::string::npos ? "" : bytes.substr(end + 4);
}

int ConnectTo(int port, int receiveBuffer) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Set before connect, because the window scaling is agreed on while the connection is made.
  if (receiveBuffer > 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

RawReply Exchange(int port, const std::string& request, int timeoutMs) {
  RawReply reply;
  int fd = ConnectTo(port);
  if (fd < 0) return reply;
  // With MSG_NOSIGNAL a connection the server has closed makes send fail, where SIGPIPE would end
  // the test program.
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  const int64_t deadline = NowMs() + timeoutMs;
  char buffer[65536];
  while (NowMs() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(deadline - NowMs())) <= 0) break;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // A reset counts as closed too, not only an orderly end.
    if (n <= 0) {
      reply.closed = true;
      break;
    }
    reply.bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return reply;
}

}  // namespace velmaret::test
