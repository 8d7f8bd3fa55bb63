/*
 * Splits NAME-VERSION texts into a name and a list of numbers, which parsing uses only as a check
 * and the device comparison uses to order versions.
 */
#include "descriptor/device_profile.h"

#include <algorithm>
#include <vector>

namespace velmaret {

namespace {

struct TVersioned {
  // Points into the parsed text, which must outlive it.
  std::string_view name;
  std::vector<long> version;
};

// "NAME-1.2.3": the name before the last "-", and a version of one or more numbers.
std::optional<TVersioned> Versioned(std::string_view text) {
  size_t dash = text.rfind('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  TVersioned result{text.substr(0, dash), {}};
  std::string_view rest = text.substr(dash + 1);
  for (;;) {
    size_t dot = rest.find('.');
    std::string_view part = rest.substr(0, dot);
    // An empty part, as in "MIDP-2." or "MIDP-2..1", rejects the whole text; the six-digit limit
    // keeps std::stol from overflowing.
    if (part.empty() || part.size() > 6 || part.find_first_not_of("0123456789") != part.npos)
      return std::nullopt;
    result.version.push_back(std::stol(std::string(part)));
    if (dot == std::string_view::npos) return result;
    rest.remove_prefix(dot + 1);
  }
}

}  // namespace

std::optional<TDeviceProfile> ParseDeviceProfile(std::string_view text) {
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view profile = text.substr(0, comma), configuration = text.substr(comma + 1);
  if (!Versioned(profile) || !Versioned(configuration)) return std::nullopt;
  return TDeviceProfile{std::string(profile), std::string(configuration)};
}

bool DeviceOffers(std::string_view offered, std::string_view wanted) {
  std::optional<TVersioned> has = Versioned(offered), wants = Versioned(wanted);
  // Text that does not parse is not offered, even when both sides are equal.
  if (!has || !wants || has->name != wants->name) return false;
  // 2.0 and 2 are the same version: missing parts count as 0.
  size_t parts = std::max(has->version.size(), wants->version.size());
  // Unpadded, {2, 0} would compare above {2}.
  has->version.resize(parts, 0);
  wants->version.resize(parts, 0);
  // Compares number by number from the left, so 2.10 is above 2.9.
  return wants->version <= has->version;
}

}  // namespace velmaret
