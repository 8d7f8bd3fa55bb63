#pragma once

namespace velmaret {

// The text of the LICENSE file, as --version prints it.
extern const char kLicenseText[];

}  // namespace velmaret
