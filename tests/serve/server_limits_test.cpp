// The server under abuse and load: header limits, slow clients, many downloads, signals.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "serve/serve_fixture.h"
#include "serve/serve_process.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using Clock = std::chrono::steady_clock;
using test::RawReply;
using test::ServeProcess;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A suite whose JAR holds size bytes of noise, stored.
test::Bytes LargeJar(size_t size) {
  test::Bytes noise(size);
  // A fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  return test::ZipBuilder()
      .Add("META-INF/MANIFEST.MF", test::SuiteManifest("Large"), 8)
      .Add(test::TextEntry("noise.bin", test::ToString(noise)))
      .Build();
}

// Linux lists the count in /proc as "Threads:", eight characters, then a tab that stoi skips. The
// result is -1 when the process is gone.
int ThreadsOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// A connection that has sent half a request and waits.
int HalfRequest(int port) {
  int fd = test::ConnectTo(port);
  if (fd < 0) return -1;
  // The blank line that ends the headers is missing, so the server has to keep waiting for more.
  const std::string half = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  send(fd, half.data(), half.size(), MSG_NOSIGNAL);
  return fd;
}

TEST(ServerLimits, RequestLineAndHeadersOverEightKibAreRefusedAndTheConnectionCloses) {
  test::TempDir dir;
  ServeProcess server({dir.Path()});
  ASSERT_TRUE(server.Started());
  // A request of exactly `total` bytes: a padding header fills it up.
  auto request = [](const std::string& target, size_t total) {
    std::string head = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";
    std::string tail = "\r\n\r\n";
    // The fixed text for "/" is 40 bytes in front and 4 behind, so a total of 8192 takes 8148
    // bytes of padding. The total must not be smaller than the fixed text, or the unsigned
    // subtraction wraps around.
    return head + std::string(total - head.size() - tail.size(), 'p') + tail;
  };
  struct Row {
    std::string request;
    int status;
    bool closed;
  };
  // 8192 bytes is the last size accepted, and that connection stays open for another request. One
  // byte more gives 431 and a close. At 40000 bytes the answer depends on where they are: 414 when
  // the request line is that long, 431 when the headers are.
  const Row rows[] = {
      {request("/", 8192), 200, false},
      {request("/", 8193), 431, true},
      {request("/", 20000), 431, true},
      {"GET /" + std::string(9000, 'u') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 431, true},
      {"GET /" + std::string(40000, 'u') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 414, true},
      {request("/", 40000), 431, true},
  };
  for (const Row& row : rows) {
    // The accepted request does not ask for a close, so its row takes the full 1500 ms and ends
    // with closed still false.
    RawReply r = test::Exchange(server.Port(), row.request, 1500);
    EXPECT_EQ(r.Status(), row.status) << row.request.size();
    EXPECT_EQ(r.closed, row.closed) << row.request.size();
  }
}

// Fifty connections that never finish their request stay open while an index request and 200
// downloads run beside them. The process's threads and descriptors are counted before and after.
TEST(ServerLimits, SlowClientsHoldUpNoOneAndParallelDownloadsGetEveryByte) {
  test::TempDir dir;
  const test::Bytes jar = LargeJar(256 * 1024);
  test::WriteFile(dir / "large.jar", jar);
  const std::string bytes = test::ToString(jar);
  ServeProcess server({dir.Path()});
  ASSERT_TRUE(server.Started());
  // Both counts are taken before the first connection, as the state the server has to return to.
  const int descriptorsAtStart = server.OpenDescriptors();
  const int threadsAtStart = ThreadsOf(server.Pid());

  const Clock::time_point slowStart = Clock::now();
  std::vector<int> slow;
  for (int i = 0; i < 50; ++i) slow.push_back(HalfRequest(server.Port()));
  for (int fd : slow) ASSERT_GE(fd, 0);

  // A normal request is answered at once while they wait.
  const Clock::time_point asked = Clock::now();
  RawReply index = test::Exchange(
      server.Port(), "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 5000);
  EXPECT_EQ(index.Status(), 200);
  EXPECT_LT(SecondsSince(asked), 1.0);

  // And so are many downloads at once, each with every byte.
  std::vector<std::future<RawReply>> downloads;
  // Each download has its own thread and connection. The references captured stay valid, since
  // every future is waited for before the server and the JAR go away.
  for (int i = 0; i < 200; ++i)
    downloads.push_back(std::async(std::launch::async, [&] {
      return test::Exchange(
          server.Port(), "GET /large.jar HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
          8000);
    }));
  int whole = 0;
  for (auto& d : downloads) {
    RawReply r = d.get();
    // Adds one only when the status is right and the body equals the file byte for byte, so a
    // truncated download does not count.
    whole += r.Status() == 200 && r.Body() == bytes;
  }
  EXPECT_EQ(whole, 200);
  // The same number of threads as before means that none is left behind for a connection.
  EXPECT_EQ(ThreadsOf(server.Pid()), threadsAtStart);

  // The half requests are closed after 10 s without a word.
  for (int fd : slow) {
    pollfd p{fd, POLLIN, 0};
    // The wait is measured from the start of the slow connections, so all fifty share one limit of
    // 15 s and do not get 15 s each.
    int left = 15000 - static_cast<int>(SecondsSince(slowStart) * 1000);
    char c;
    // recv must return 0, an orderly close; a byte of any answer would return 1 and fail.
    EXPECT_TRUE(poll(&p, 1, left > 0 ? left : 0) == 1 && recv(fd, &c, 1, 0) == 0);
    close(fd);
  }
  const double closedAfter = SecondsSince(slowStart);
  // The lower bound shows that the server did not give up on the clients early, the upper one that
  // it closed them together, not one after another.
  EXPECT_GE(closedAfter, 9.5);
  EXPECT_LT(closedAfter, 13.0);

  // Every descriptor the connections took is given back.
  for (int i = 0; i < 100 && server.OpenDescriptors() != descriptorsAtStart; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The server may close its ends a little after the clients do, hence the retries for up to two
  // seconds before this check.
  EXPECT_EQ(server.OpenDescriptors(), descriptorsAtStart);
}

// Asks for a file with a small receive buffer and reads nothing for waitMs: the server cannot
// hand the whole file to the system meanwhile, so the request stays in flight. Then reads it
// all; the number of body bytes that came.
size_t SlowDownload(int port, const std::string& target, int waitMs) {
  int fd = test::ConnectTo(port, 4096);
  if (fd < 0) return 0;
  const std::string request =
      "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
    bytes.append(buffer, static_cast<size_t>(n));
  close(fd);
  size_t body = bytes.find("\r\n\r\n");
  // The 4 is the blank line's CRLF pair between headers and body. Without it no body has come, and
  // the result is 0.
  return body == std::string::npos ? 0 : bytes.size() - body - 4;
}

TEST(ServerLimits, SignalsEndItWithZeroAfterTheRequestsInFlight) {
  test::TempDir dir;
  // Larger than what the system buffers for one connection.
  const test::Bytes jar = LargeJar(24 * 1024 * 1024);
  test::WriteFile(dir / "large.jar", jar);
  // Both signals must lead to the same orderly end, each tried on a fresh server.
  for (int signal : {SIGTERM, SIGINT}) {
    ServeProcess server({dir.Path()});
    ASSERT_TRUE(server.Started());
    const int port = server.Port();
    // Runs in a second thread because Stop below blocks until the server ends, and the server can
    // end only once this download has been read.
    auto download =
        std::async(std::launch::async, [&] { return SlowDownload(port, "/large.jar", 1000); });
    // Gives the request time to arrive. The download reads nothing until 1000 ms have passed, so
    // the signal at about 300 ms finds it unfinished.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.Stop(signal, 15000), 0) << signal;
    // An exit status of 0 alone would not show that the file came through complete.
    EXPECT_EQ(download.get(), jar.size()) << signal;
    // It has stopped: nothing answers there any more.
    EXPECT_EQ(test::Exchange(port, "GET / HTTP/1.1\r\n\r\n", 500).Status(), 0) << signal;
  }
  // Without anything in flight it ends at once.
  ServeProcess idle({dir.Path()});
  ASSERT_TRUE(idle.Started());
  const Clock::time_point stopped = Clock::now();
  EXPECT_EQ(idle.Stop(SIGTERM, 5000), 0);
  EXPECT_LT(SecondsSince(stopped), 1.0);
}

// Runs the program directly, not through ServeProcess, because each case must end by itself with a
// message and an exit code.
TEST(ServerLimits, UsageErrorsAndFoldersThatCannotBeServed) {
  test::TempDir dir;
  test::WriteFile(dir / "file", std::string("x"));
  // Holds its port for the whole test, so the last row can ask for one that is in use.
  ServeProcess taken({dir.Path()});
  ASSERT_TRUE(taken.Started());
  struct Row {
    std::string args;
    int exitCode;
    std::string firstLine;
  };
  const std::string d = test::ShellQuote(dir.Path());
  // Exit code 2 stands for arguments that make no sense, 1 for sensible ones whose folder or port
  // cannot be used. In the messages "/" binds tighter than "+", so the path is joined before the
  // text around it.
  const Row rows[] = {
      {"", 2, "velmaret-cli: no folder given"},
      {d + " " + d, 2, "velmaret-cli: one folder only"},
      {"--listen localhost:80 " + d, 2,
       "velmaret-cli: --listen needs ADDR:PORT, a numeric address and a port"},
      {"--listen 127.0.0.1:65536 " + d, 2,
       "velmaret-cli: --listen needs ADDR:PORT, a numeric address and a port"},
      {"--listen " + d, 2, "velmaret-cli: --listen needs ADDR:PORT, a numeric address and a port"},
      {"--url-base ftp://example.org/ " + d, 2,
       "velmaret-cli: --url-base needs an absolute http or https URL"},
      {"--url-base 'http://a b/' " + d, 2,
       "velmaret-cli: --url-base needs an absolute http or https URL"},
      {"--bogus " + d, 2, "velmaret-cli: unknown option '--bogus'"},
      {test::ShellQuote(dir / "missing"), 1,
       "velmaret-cli: " + dir / "missing" + ": No such file or directory"},
      {test::ShellQuote(dir / "file"), 1, "velmaret-cli: " + dir / "file" + ": is not a folder"},
      {"--listen 127.0.0.1:" + std::to_string(taken.Port()) + " " + d, 1,
       "velmaret-cli: cannot listen on 127.0.0.1:" + std::to_string(taken.Port()) +
           ": Address already in use"},
  };
  for (const Row& row : rows) {
    // If a case started a server after all, timeout would end it after ten seconds and return 124,
    // which no row expects.
    test::CommandResult r =
        test::RunCommand("timeout 10 " + test::ShellQuote(test::CliPath()) + " serve " + row.args);
    EXPECT_EQ(r.exitCode, row.exitCode) << row.args;
    // Only the first line of the error output is fixed; more may follow it.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), row.firstLine) << row.args;
    EXPECT_EQ(r.out, "") << row.args;
  }
}

}  // namespace
}  // namespace velmaret
