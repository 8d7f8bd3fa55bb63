#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmaret {

// The profile and configuration of the device that a suite is checked for. A device offers
// its own and every older version of each: MIDP-2.1 offers MIDP-1.0, MIDP-2.0 and MIDP-2.1.
struct TDeviceProfile {
  std::string profile = "MIDP-2.1";
  std::string configuration = "CLDC-1.1";
};

// "PROFILE,CONFIGURATION" (such as "MIDP-2.0,CLDC-1.0"); none when either is not NAME-VERSION
// with a version of numbers separated by dots.
std::optional<TDeviceProfile> ParseDeviceProfile(std::string_view text);

// Whether a device that has `offered` (such as "MIDP-2.1") offers what a suite names as
// `wanted` (such as "MIDP-2.0"): the same name, and a version not above the offered one.
bool DeviceOffers(std::string_view offered, std::string_view wanted);

}  // namespace velmaret
