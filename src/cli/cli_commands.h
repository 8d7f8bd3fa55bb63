#pragma once

#include <string>
#include <vector>

namespace velmaret::cli {

// Each command gets the arguments after its name and returns the exit status.
int RunTypeCommand(const std::vector<std::string>& args);
int RunExtractCommand(const std::vector<std::string>& args);
int RunJadCommand(const std::vector<std::string>& args);
int RunCheckCommand(const std::vector<std::string>& args);

}  // namespace velmaret::cli
