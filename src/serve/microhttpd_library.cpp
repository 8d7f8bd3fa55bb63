/*
 * Loads libmicrohttpd at run time and fills one process-wide table of its functions. The load is
 * tried once, also when several threads ask together, and its outcome is kept: after a failure
 * each call throws the same message.
 */
#include "serve/microhttpd_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/exception.h"

namespace velmaret {

namespace {

// T is deduced from the table's field, so the pointer gets the type declared in the library's
// header. A missing name is added to the list instead of ending the load, so one message can name
// them all.
template <typename T>
void Take(void* library, const char* name, T& function, std::string& missing) {
  function = reinterpret_cast<T>(dlsym(library, name));
  if (!function) missing += std::string(missing.empty() ? "" : ", ") + name;
}

}  // namespace

const TMicroHttpd& MicroHttpd() {
  static TMicroHttpd api;
  static std::string error;
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    void* library = dlopen(VELMARET_MICROHTTPD_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      error = std::string("serving needs libmicrohttpd (") +
              (why ? why : VELMARET_MICROHTTPD_SONAME) + ")";
      return;
    }
    std::string missing;
    Take(library, "MHD_start_daemon", api.StartDaemon, missing);
    Take(library, "MHD_quiesce_daemon", api.QuiesceDaemon, missing);
    Take(library, "MHD_stop_daemon", api.StopDaemon, missing);
    Take(library, "MHD_get_connection_values", api.GetConnectionValues, missing);
    Take(library, "MHD_lookup_connection_value", api.LookupConnectionValue, missing);
    Take(library, "MHD_get_connection_info", api.GetConnectionInfo, missing);
    Take(library, "MHD_create_response_from_fd_at_offset64", api.CreateResponseFromFd, missing);
    Take(library, "MHD_create_response_from_buffer", api.CreateResponseFromBuffer, missing);
    Take(library, "MHD_add_response_header", api.AddResponseHeader, missing);
    Take(library, "MHD_queue_response", api.QueueResponse, missing);
    Take(library, "MHD_destroy_response", api.DestroyResponse, missing);
    if (!missing.empty())
      error =
          std::string(VELMARET_MICROHTTPD_SONAME) + " lacks " + missing + ", which serving needs";
  });
  // Thrown outside call_once: an exception inside it would leave the flag unset and make the next
  // call load again.
  if (!error.empty()) throw Exception(error);
  return api;
}

}  // namespace velmaret
