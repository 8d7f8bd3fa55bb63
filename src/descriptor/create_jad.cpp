// Placeholder until the descriptor writer lands.
#include "descriptor/create_jad.h"

namespace velmaret {

void CreateJad(TJadListHost&, TUnJar&, int) { throw Exception("Not available yet"); }

std::string CollectMatches(const std::string&, const std::string&, int) { return std::string(); }

}  // namespace velmaret
