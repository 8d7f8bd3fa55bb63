#pragma once

#include <microhttpd.h>

namespace velmaret {

// The functions of libmicrohttpd that the server calls, taken from the library when serve first
// needs them: the library and the TLS libraries it brings are loaded only by the one command
// that serves, not by every run of the command-line program.
struct TMicroHttpd {
  decltype(&::MHD_start_daemon) StartDaemon;
  decltype(&::MHD_quiesce_daemon) QuiesceDaemon;
  decltype(&::MHD_stop_daemon) StopDaemon;
  decltype(&::MHD_get_connection_values) GetConnectionValues;
  decltype(&::MHD_lookup_connection_value) LookupConnectionValue;
  decltype(&::MHD_get_connection_info) GetConnectionInfo;
  decltype(&::MHD_create_response_from_fd_at_offset64) CreateResponseFromFd;
  decltype(&::MHD_create_response_from_buffer) CreateResponseFromBuffer;
  decltype(&::MHD_add_response_header) AddResponseHeader;
  decltype(&::MHD_queue_response) QueueResponse;
  decltype(&::MHD_destroy_response) DestroyResponse;
};

// The library's functions; loaded once, and raises Exception saying what is missing when the
// library cannot be loaded.
const TMicroHttpd& MicroHttpd();

}  // namespace velmaret
