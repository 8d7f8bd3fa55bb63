#pragma once

#include <string>

namespace velmaret {

// The text of the application's error box: the message, with a full stop appended when its last
// character sorts after "." (so "Disk full" becomes "Disk full.", "Done." and "(-1)" stay).
std::string ErrorBoxText(const std::string& message);

}  // namespace velmaret
