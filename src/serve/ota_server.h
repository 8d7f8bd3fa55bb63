#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "serve/listen_address.h"
#include "serve/suite_catalog.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace velmaret {

struct TServeSettings {
  std::string folder;  // the folder whose suites are served
  TListenAddress listen;
  std::string urlBase;  // the address written into descriptors; empty: the one a request reached
  unsigned threads = 4;
  unsigned timeoutSeconds = 10;   // a connection that sends nothing for so long is closed
  size_t headerLimit = 8 * 1024;  // the request line and headers together
};

// One install report that a device posted.
struct TInstallReport {
  std::string time;    // local time, "2027-01-05 10:41:07"
  std::string client;  // the device's address
  std::string suite;   // "Name Version" of the suite, or its JAR's path when it has no name
  std::string status;  // the status line the device sent, "900 Success"
};

// "2027-01-05 10:41:07 192.168.1.23 Chess 1.0: 900 Success"
std::string FormatInstallReport(const TInstallReport& report);

// The over-the-air install server: the index page, each served JAR and its descriptor, and the
// install reports, over HTTP. Everything else is 404 and names nothing; methods other than GET
// and HEAD (POST for reports) get 405. A request line and headers over the limit get 431 (414
// for a request line that alone is too long) and the connection is closed. Connections are
// served by a fixed number of threads, each running an event loop, so that a client that sends
// half a request holds up no one.
class TOtaServer {
 public:
  // Raises Exception when the folder cannot be served.
  explicit TOtaServer(TServeSettings settings);
  ~TOtaServer();
  TOtaServer(const TOtaServer&) = delete;
  TOtaServer& operator=(const TOtaServer&) = delete;

  // Takes the address and starts answering; raises Exception saying why it could not.
  void Start();
  // The address taken, with the port that was chosen for port 0.
  const sockaddr* BoundAddress() const { return reinterpret_cast<const sockaddr*>(&bound_); }

  // Takes no new connections; requests in flight go on.
  void Quiesce();
  // Waits up to timeout for the requests in flight to end; true when none is left.
  bool WaitIdle(std::chrono::milliseconds timeout);
  // Closes every connection and stops.
  void Stop();

  // Called from the serving threads, one call at a time, for each install report.
  std::function<void(const TInstallReport&)> OnInstallReport;

 private:
  struct TRequest;
  struct TReply;
  friend struct TOtaCallbacks;

  int Answer(MHD_Connection* connection, const char* url, const char* method, const char* version,
             const char* uploadData, size_t* uploadSize, void** state);
  void Completed(void** state);
  TReply Route(MHD_Connection* connection, const std::string& url, const std::string& method,
               const TRequest& request);
  TReply Index(MHD_Connection* connection);
  TReply Descriptor(MHD_Connection* connection, const std::string& relative);
  TReply Jar(MHD_Connection* connection, const std::string& relative);
  TReply Report(MHD_Connection* connection, const std::string& relative, const TRequest& request);
  // "http://host:port" for URLs written into descriptors.
  std::string Base(MHD_Connection* connection) const;

  TServeSettings settings_;
  TServedTree tree_;
  TSuiteCatalog catalog_;
  MHD_Daemon* daemon_ = nullptr;
  int listenFd_ = -1;
  bool quiesced_ = false;
  sockaddr_storage bound_{};
  std::mutex mutex_;  // guards inFlight_ and the report calls
  std::condition_variable idle_;
  int inFlight_ = 0;
};

}  // namespace velmaret
