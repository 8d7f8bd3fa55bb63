#pragma once

#include <string>
#include <vector>

namespace velmaret::cli {

// Each command gets the arguments after its name and returns the exit status.
int RunJadCommand(const std::vector<std::string>& args);
int RunExtractCommand(const std::vector<std::string>& args);
int RunListCommand(const std::vector<std::string>& args);
int RunTestCommand(const std::vector<std::string>& args);
int RunTypeCommand(const std::vector<std::string>& args);
int RunCheckCommand(const std::vector<std::string>& args);
int RunServeCommand(const std::vector<std::string>& args);
int RunSignCommand(const std::vector<std::string>& args);
int RunCertsCommand(const std::vector<std::string>& args);

}  // namespace velmaret::cli
