#include "archive/selection/mask_list.h"

#include <atomic>

namespace velmaret {

uint64_t TMaskList::NewVersion() {
  // Components run side by side in threads (jad -j), each with its own lists.
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace velmaret
