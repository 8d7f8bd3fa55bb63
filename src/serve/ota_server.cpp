/*
 * Serves a folder of MIDlet suites over HTTP: an index page, descriptors, JAR files with byte
 * ranges, and install reports sent by POST. The library's threads call Answer several times for
 * one request, and a TRequest carries the state between those calls until Completed deletes it.
 * Once the body has come, Route picks a handler, the handler returns a TReply, and Answer turns
 * that into a library response. mutex_ guards the count of requests in progress and the report
 * callback. For an orderly end, call Quiesce, then WaitIdle, then Stop.
 */
#include "serve/ota_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "descriptor/jar_collection.h"
#include "descriptor/suite_files.h"
#include "platform/exception.h"
#include "platform/paths.h"
#include "serve/byte_range.h"
#include "serve/index_page.h"
#include "serve/microhttpd_library.h"
#include "serve/served_descriptor.h"
#include "serve/url_path.h"

namespace velmaret {

namespace {

constexpr char kDescriptorType[] = "text/vnd.sun.j2me.app-descriptor; charset=utf-8";
constexpr char kJarType[] = "application/java-archive";
constexpr char kTextType[] = "text/plain; charset=utf-8";
constexpr size_t kMaxReportBytes = 1024;  // of an install report's body, the rest is not kept
// Room for a request of the header limit and its answer; a larger request is refused by the
// library itself.
constexpr size_t kConnectionMemory = 32 * 1024;
constexpr unsigned kMaxConnections = 512;

// The names come from fixed tables because HTTP dates are in English whatever the locale; time 0
// gives "Thu, 01 Jan 1970 00:00:00 GMT".
std::string HttpDate(time_t time) {
  struct tm parts;
  gmtime_r(&time, &parts);
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday],
                parts.tm_mday, kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                parts.tm_min, parts.tm_sec);
  return text;
}

std::string LocalTime() {
  time_t now = time(nullptr);
  struct tm parts;
  localtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

// A header that was not sent reads as empty text, which ParseByteRange takes as no range and
// IndexContentType as plain HTML.
std::string HeaderValue(MHD_Connection* connection, const char* name) {
  const char* value = MicroHttpd().LookupConnectionValue(connection, MHD_HEADER_KIND, name);
  return value ? value : "";
}

// The request's path as it came, its escapes still in it: they are decoded once, by the
// server's own rules, so that no escaped NUL can cut a name short.
size_t KeepEscapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

// Adds one header line as it is sent: key, ": ", value and the line end, so "Host: a" counts 4 + 2
// + 1 + 2 = 9 bytes.
MHD_Result AddHeaderSize(void* total, MHD_ValueKind, const char* key, const char* value) {
  *static_cast<size_t*>(total) += std::strlen(key) + 2 + (value ? std::strlen(value) : 0) + 2;
  return MHD_YES;
}

// The status line of an install report: its first line, without the spaces around it.
std::string StatusLine(const std::string& body) {
  std::string line = body.substr(0, body.find_first_of("\r\n"));
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return "(no status)";
  return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// Keeps the library's own pointer, not a copy, because PathHeldNul compares addresses. MHD_NO ends
// the walk after the first key.
MHD_Result TakeFirstKey(void* first, MHD_ValueKind, const char* key, const char*) {
  *static_cast<const char**>(first) = key;
  return MHD_NO;
}

// Whether the request's path held a NUL byte. The library ends the path at such a byte, so that
// "/a.txt<NUL>.jar" would come as "/a.txt". It keeps the request line in one buffer, with NUL
// written in place of the space before the version and of the "?" before a query, whose first
// name follows that "?": the path's end must be one of these two.
bool PathHeldNul(MHD_Connection* connection, const char* url, const char* version) {
  // Pointers further apart than the connection's buffer, or in the wrong order, cannot come from
  // one request line, so nothing is concluded from them.
  if (!version || version <= url || version - url > static_cast<std::ptrdiff_t>(kConnectionMemory))
    return false;
  const char* end = url + std::strlen(url);
  // For "/a.jar" the version starts 7 bytes after url and the path ends at 6, which fits. For
  // "/a.txt<NUL>.jar" it starts at 12 while the path ends at 6, so only a query name at 7 could
  // still explain the end.
  if (end == version - 1) return false;
  const char* firstKey = nullptr;
  MicroHttpd().GetConnectionValues(connection, MHD_GET_ARGUMENT_KIND, &TakeFirstKey, &firstKey);
  return firstKey != end + 1;
}

}  // namespace

std::string FormatInstallReport(const TInstallReport& report) {
  return report.time + " " + report.client + " " + report.suite + ": " + report.status;
}

// Lives from the first Answer call of a request until Completed, and counts once in inFlight_ for
// that time.
struct TOtaServer::TRequest {
  std::string body;
  bool answered = false;  // a reply was queued at the first call
};

// What a handler wants sent. An fd of 0 or more belongs to the reply and passes to Answer, which
// gives it to the library or closes it.
struct TOtaServer::TReply {
  unsigned status = MHD_HTTP_OK;
  std::string contentType = kTextType;
  std::string body;
  int fd = -1;  // a file to send instead of the body, from offset for length bytes
  int64_t offset = 0;
  int64_t length = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  bool close = false;

  static TReply Text(unsigned status, const std::string& text) {
    TReply reply;
    reply.status = status;
    reply.body = text + "\n";
    return reply;
  }
};

// The library's callbacks, handed on to the server.
struct TOtaCallbacks {
  // Runs on the library's threads, several at once with a thread pool. A false result from Answer
  // makes the library drop the connection.
  static MHD_Result Access(void* self, MHD_Connection* connection, const char* url,
                           const char* method, const char* version, const char* uploadData,
                           size_t* uploadSize, void** state) {
    return static_cast<TOtaServer*>(self)->Answer(connection, url, method, version, uploadData,
                                                  uploadSize, state)
               ? MHD_YES
               : MHD_NO;
  }
  static void Completed(void* self, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    static_cast<TOtaServer*>(self)->Completed(state);
  }
};

// tree_ is built from settings_ and catalog_ from tree_, so the class must declare them in that
// order: members are initialised as declared, not as listed here.
TOtaServer::TOtaServer(TServeSettings settings)
    : settings_(std::move(settings)), tree_(settings_.folder), catalog_(tree_) {
  while (!settings_.urlBase.empty() && settings_.urlBase.back() == '/')
    settings_.urlBase.pop_back();
}

TOtaServer::~TOtaServer() { Stop(); }

void TOtaServer::Start() {
  MicroHttpd();  // a missing library is said before any address is taken
  const sockaddr* address = reinterpret_cast<const sockaddr*>(&settings_.listen.address);
  listenFd_ = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) throw Exception(std::string("cannot open a socket: ") + std::strerror(errno));
  int on = 1;
  // Lets a restarted server take its port again while old connections are still in TIME_WAIT.
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(listenFd_, address, settings_.listen.length) != 0 || listen(listenFd_, 128) != 0) {
    // Saved first, since close may overwrite errno before the message is made.
    int error = errno;
    close(listenFd_);
    listenFd_ = -1;
    throw Exception("cannot listen on " + AddressText(address) + ": " + std::strerror(error));
  }
  // With port 0 the system picks the port, so the real one has to be read back for BoundAddress.
  socklen_t length = sizeof bound_;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound_), &length);

  // MHD_USE_ITC gives the library a way to wake its polling threads, which quiescing a running
  // daemon relies on.
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC;
  if (address->sa_family == AF_INET6) flags |= MHD_USE_IPv6;
  // The options travel as C varargs, with no conversion to what the library expects: the memory
  // limit must be a size_t and the connection limit an unsigned int, and MHD_OPTION_END must close
  // the list. The port argument is 0 because the socket is already bound.
  daemon_ = MicroHttpd().StartDaemon(flags, 0, nullptr, nullptr, &TOtaCallbacks::Access, this,  //
                                     MHD_OPTION_LISTEN_SOCKET, listenFd_,                       //
                                     MHD_OPTION_THREAD_POOL_SIZE, settings_.threads,            //
                                     MHD_OPTION_CONNECTION_TIMEOUT, settings_.timeoutSeconds,   //
                                     MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,     //
                                     MHD_OPTION_CONNECTION_LIMIT, kMaxConnections,              //
                                     MHD_OPTION_NOTIFY_COMPLETED, &TOtaCallbacks::Completed, this,
                                     MHD_OPTION_UNESCAPE_CALLBACK, &KeepEscapes, nullptr,  //
                                     MHD_OPTION_END);
  if (!daemon_) {
    // The library may have closed the socket it was given: it is not closed twice.
    listenFd_ = -1;
    throw Exception("the HTTP server could not be started on " + AddressText(BoundAddress()));
  }
}

void TOtaServer::Quiesce() {
  // The library hands the listening socket back, to be closed here after it stops.
  if (daemon_ && !quiesced_) MicroHttpd().QuiesceDaemon(daemon_);
  quiesced_ = true;
}

// Returns false when requests are still running at the timeout. It counts requests, not
// connections, so an idle open connection does not hold it up.
bool TOtaServer::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return inFlight_ == 0; });
}

// Also runs from the destructor, and may be called repeatedly. daemon_ is tested before
// MicroHttpd() is called, so a server whose library failed to load does not throw here. StopDaemon
// ends the library's threads before the socket is closed and the members go away.
void TOtaServer::Stop() {
  Quiesce();
  if (daemon_) MicroHttpd().StopDaemon(daemon_);
  daemon_ = nullptr;
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
}

void TOtaServer::Completed(void** state) {
  auto* request = static_cast<TRequest*>(*state);
  // No state means that Answer never saw this request, so it was not counted either.
  if (!request) return;
  delete request;
  *state = nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  if (--inFlight_ == 0) idle_.notify_all();
}

// The first call for a request has only the headers, the next ones bring pieces of the body, and a
// call with *uploadSize 0 marks its end, when the reply is made. Returning 1 without a reply asks
// the library to go on.
int TOtaServer::Answer(MHD_Connection* connection, const char* url, const char* method,
                       const char* version, const char* uploadData, size_t* uploadSize,
                       void** state) {
  TReply reply;
  auto* request = static_cast<TRequest*>(*state);
  if (!request) {
    request = new TRequest;
    *state = request;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++inFlight_;
    }
    // Request line with two spaces and its line end, plus the blank line that closes the headers:
    // "GET / HTTP/1.1" counts 3 + 1 + 1 + 1 + 8 + 2 + 2 = 18 before any header is added.
    size_t size = std::strlen(method) + 1 + std::strlen(url) + 1 + std::strlen(version) + 2 + 2;
    MicroHttpd().GetConnectionValues(connection, MHD_HEADER_KIND, &AddHeaderSize, &size);
    if (size <= settings_.headerLimit) return 1;  // the body, if any, comes next
    reply =
        TReply::Text(MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "Request header fields too large");
    // The reply goes out before the body is read, so the connection is not kept for another
    // request.
    reply.close = true;
    request->answered = true;
  } else if (request->answered) {
    *uploadSize = 0;
    return 1;
  } else if (*uploadSize > 0) {
    // With 1000 bytes kept, a piece of 500 adds only 24. Setting *uploadSize to 0 still reports
    // the whole piece as consumed, or the library would offer the rest again.
    if (request->body.size() < kMaxReportBytes)
      request->body.append(uploadData,
                           std::min(*uploadSize, kMaxReportBytes - request->body.size()));
    *uploadSize = 0;
    return 1;
  } else if (PathHeldNul(connection, url, version)) {
    reply = TReply::Text(MHD_HTTP_NOT_FOUND, "Not found");
  } else {
    reply = Route(connection, url, method, *request);
  }

  MHD_Response* response;
  // A response made from fd owns it and closes it when destroyed. The body is copied, because
  // reply is gone when Answer returns while the sending may go on.
  if (reply.fd >= 0)
    response = MicroHttpd().CreateResponseFromFd(static_cast<uint64_t>(reply.length), reply.fd,
                                                 static_cast<uint64_t>(reply.offset));
  else
    response = MicroHttpd().CreateResponseFromBuffer(reply.body.size(), reply.body.data(),
                                                     MHD_RESPMEM_MUST_COPY);
  if (!response) {
    // Without a response nobody has taken over the file, so it is closed here.
    if (reply.fd >= 0) close(reply.fd);
    return 0;
  }
  MicroHttpd().AddResponseHeader(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
  for (const auto& [name, value] : reply.headers)
    MicroHttpd().AddResponseHeader(response, name.c_str(), value.c_str());
  if (reply.close) MicroHttpd().AddResponseHeader(response, MHD_HTTP_HEADER_CONNECTION, "close");
  MHD_Result queued = MicroHttpd().QueueResponse(connection, reply.status, response);
  // Queueing takes its own reference, so this only gives up ours; the library frees the response
  // after sending it.
  MicroHttpd().DestroyResponse(response);
  return queued == MHD_YES;
}

// HEAD takes the same way as GET, and the library leaves out the body. The method is checked
// before the path, so a refused method gets 405 even for a path that cannot be decoded.
TOtaServer::TReply TOtaServer::Route(MHD_Connection* connection, const std::string& url,
                                     const std::string& method, const TRequest& request) {
  const TReply notFound = TReply::Text(MHD_HTTP_NOT_FOUND, "Not found");
  std::optional<std::string> path = DecodePath(url);
  const bool isReport = path && path->compare(0, std::strlen(kInstallReportPath) + 1,
                                              std::string("/") + kInstallReportPath) == 0;
  // Reports come by POST alone, so a folder of that name is still served to GET.
  const bool post = method == MHD_HTTP_METHOD_POST;
  if (!(method == MHD_HTTP_METHOD_GET || method == MHD_HTTP_METHOD_HEAD || (post && isReport))) {
    TReply reply = TReply::Text(MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed");
    reply.headers.emplace_back(MHD_HTTP_HEADER_ALLOW, isReport ? "GET, HEAD, POST" : "GET, HEAD");
    return reply;
  }
  if (!path || path->empty() || (*path)[0] != '/') return notFound;
  // post is true here only together with isReport, so the path is known to hold the whole prefix
  // that is cut off.
  if (post) return Report(connection, path->substr(std::strlen(kInstallReportPath) + 1), request);
  if (*path == "/") return Index(connection);
  const std::string relative = path->substr(1);
  if (IsDescriptorName(relative)) return Descriptor(connection, relative);
  if (IsJarName(relative)) return Jar(connection, relative);
  return notFound;
}

TOtaServer::TReply TOtaServer::Index(MHD_Connection* connection) {
  TReply reply;
  reply.body = IndexPage(catalog_.List());
  reply.contentType = IndexContentType(HeaderValue(connection, MHD_HTTP_HEADER_ACCEPT));
  // The content type depends on Accept, so a cache must not give one browser's page to another
  // kind.
  reply.headers.emplace_back(MHD_HTTP_HEADER_VARY, "Accept");
  reply.headers.emplace_back(MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
  return reply;
}

TOtaServer::TReply TOtaServer::Descriptor(MHD_Connection* connection, const std::string& relative) {
  std::optional<std::string> jar = tree_.JarOfDescriptor(relative);
  std::shared_ptr<const TServedSuite> suite = jar ? catalog_.Suite(*jar) : nullptr;
  if (!suite || suite->descriptor.empty()) return TReply::Text(MHD_HTTP_NOT_FOUND, "Not found");
  TReply reply;
  reply.body = ServedDescriptor(*suite, Base(connection));
  reply.contentType = kDescriptorType;
  // The text is made with the base address of this connection, so a cached copy has to be checked
  // again before use.
  reply.headers.emplace_back(MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
  return reply;
}

TOtaServer::TReply TOtaServer::Jar(MHD_Connection* connection, const std::string& relative) {
  const TReply notFound = TReply::Text(MHD_HTTP_NOT_FOUND, "Not found");
  std::optional<std::string> file = tree_.JarFile(relative);
  if (!file) return notFound;
  // O_NONBLOCK keeps the open of a FIFO without a writer from blocking a server thread; the
  // S_ISREG test then turns it away.
  int fd = open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return notFound;
  struct stat st;
  // Asked of the open handle, not of the path, so the size, the date and the bytes sent belong to
  // one file even if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return notFound;
  }
  const int64_t size = st.st_size;
  TByteRange range = ParseByteRange(HeaderValue(connection, MHD_HTTP_HEADER_RANGE), size);
  if (range.kind == TByteRange::brUnsatisfiable) {
    close(fd);
    TReply reply = TReply::Text(MHD_HTTP_RANGE_NOT_SATISFIABLE, "Range not satisfiable");
    reply.headers.emplace_back(MHD_HTTP_HEADER_CONTENT_RANGE, "bytes */" + std::to_string(size));
    return reply;
  }
  TReply reply;
  reply.contentType = kJarType;
  // From here the reply owns the file; each return above this has to close it.
  reply.fd = fd;
  reply.headers.emplace_back(MHD_HTTP_HEADER_LAST_MODIFIED, HttpDate(st.st_mtime));
  reply.headers.emplace_back(MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
  if (range.kind == TByteRange::brPart) {
    reply.status = MHD_HTTP_PARTIAL_CONTENT;
    reply.offset = range.first;
    // Both ends are included: bytes 1500-1999 of 2000 have the length 500.
    reply.length = range.last - range.first + 1;
    reply.headers.emplace_back(MHD_HTTP_HEADER_CONTENT_RANGE,
                               "bytes " + std::to_string(range.first) + "-" +
                                   std::to_string(range.last) + "/" + std::to_string(size));
  } else {
    reply.length = size;
  }
  return reply;
}

TOtaServer::TReply TOtaServer::Report(MHD_Connection* connection, const std::string& relative,
                                      const TRequest& request) {
  TInstallReport report;
  report.time = LocalTime();
  const MHD_ConnectionInfo* info =
      MicroHttpd().GetConnectionInfo(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  report.client = info && info->client_addr ? HostText(info->client_addr) : "-";
  // A path that gives no named suite is still reported, under the path itself.
  std::shared_ptr<const TServedSuite> suite = catalog_.Suite(relative);
  if (suite && !suite->name.empty())
    report.suite = suite->name + (suite->version.empty() ? "" : " " + suite->version);
  else
    report.suite = relative;
  report.status = StatusLine(request.body);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Called under mutex_, so reports arrive one at a time. The callback must not call WaitIdle,
    // which takes the same lock, and should be quick, since other requests wait for the lock to
    // start or complete.
    if (OnInstallReport) OnInstallReport(report);
  }
  return TReply::Text(MHD_HTTP_OK, "OK");
}

// The first of these that applies: the configured base, the Host header, the connection's own
// local address. The bound address serves only when the local one cannot be read.
std::string TOtaServer::Base(MHD_Connection* connection) const {
  if (!settings_.urlBase.empty()) return settings_.urlBase;
  // The address the request reached; a Host header is taken only when it names that address.
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  const MHD_ConnectionInfo* info =
      MicroHttpd().GetConnectionInfo(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (!info || getsockname(info->connect_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    return "http://" + AddressText(BoundAddress());
  const sockaddr* address = reinterpret_cast<const sockaddr*>(&local);
  const std::string served = AddressText(address);
  // Lower case makes "LOCALHOST:8080" match, and IPv6 digits too, which inet_ntop writes in lower
  // case.
  const std::string host = AsciiLower(HeaderValue(connection, MHD_HTTP_HEADER_HOST));
  // Keeps the colon, as in ":8080", so "localhost" is accepted only with the port that the request
  // reached.
  const std::string port = served.substr(served.rfind(':'));
  if (host == served || (IsLoopback(address) && host == "localhost" + port))
    return "http://" + host;
  return "http://" + served;
}

}  // namespace velmaret
