#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>

namespace velmaret {

// An address to listen on, "127.0.0.1:8080" or "[::1]:8080": a numeric IPv4 or IPv6 address
// and a port (0: any free one).
struct TListenAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
};

// Reads ADDR:PORT; none when it is not one.
std::optional<TListenAddress> ParseListenAddress(const std::string& text);

// "HOST:PORT" of a socket address as a URL writes it (IPv6 in brackets).
std::string AddressText(const sockaddr* address);
// The host alone, without brackets or port.
std::string HostText(const sockaddr* address);
// Whether the address is a loopback one (127.0.0.0/8 or ::1).
bool IsLoopback(const sockaddr* address);

}  // namespace velmaret
