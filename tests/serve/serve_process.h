#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace velmaret::test {

// velmaret-cli serve running in a child process on 127.0.0.1 and a free port. It dies with the
// test (the child gets SIGKILL when its parent ends), and the destructor stops it with SIGTERM,
// then SIGKILL after a few seconds.
class ServeProcess {
 public:
  // Starts the server with these arguments after "serve --listen 127.0.0.1:0" and waits up to
  // 10 s for its first line. Started() says whether it came.
  explicit ServeProcess(const std::vector<std::string>& args);
  ~ServeProcess();
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  bool Started() const { return port_ != 0; }
  pid_t Pid() const { return pid_; }
  int Port() const { return port_; }
  // "http://127.0.0.1:PORT"
  std::string Url() const;
  const std::string& FirstLine() const { return firstLine_; }
  // The lines printed after the first, waiting up to timeoutMs for at least `count` of them.
  std::vector<std::string> Lines(size_t count, int timeoutMs);
  // Sends the signal and waits up to timeoutMs for the exit; the exit status, or -1 when it
  // did not end so (then it is killed).
  int Stop(int signal, int timeoutMs);
  // The number of file descriptors the server holds open.
  int OpenDescriptors() const;

 private:
  void ReadOutput(int timeoutMs);

  pid_t pid_ = -1;
  int out_ = -1;
  int port_ = 0;
  std::string firstLine_;
  std::string pending_;
  std::vector<std::string> lines_;
};

// One exchange over a new connection to 127.0.0.1:port: sends request as it is and reads until
// the server closes the connection or timeoutMs pass. closed says which.
struct RawReply {
  std::string bytes;
  bool closed = false;
  int Status() const;
  std::string Header(const std::string& name) const;
  std::string Body() const;
};
// A new connection to 127.0.0.1:port, with a receive buffer of that size when it is not 0;
// -1 when it fails.
int ConnectTo(int port, int receiveBuffer = 0);
RawReply Exchange(int port, const std::string& request, int timeoutMs = 5000);

}  // namespace velmaret::test
