#pragma once

#include <functional>
#include <memory>
#include <string>

#include "archive/unzip/un_zip.h"

namespace velmaret {

class TDescriptorTarget;

// A descriptor written completely to a temporary file beside its JAR, not yet in place. Movable,
// not copyable; several may be pending at once (one per JAR) and be committed in any order.
class TPendingJad {
 public:
  explicit TPendingJad(std::unique_ptr<TDescriptorTarget> target);
  TPendingJad(TPendingJad&& other) noexcept;
  TPendingJad& operator=(TPendingJad&& other) noexcept;
  // Removes the temporary file unless committed.
  ~TPendingJad();

  // Where the descriptor goes: the JAR's folder + name stem + ".jad".
  const std::string& DescriptorPath() const;
  // Renames the descriptor over the .jad. Raises EInOutError as CreateJad would; after a failure
  // the temporary file is gone and the .jad is as it was. A second call does nothing.
  void Commit();
  // Replaces the descriptor's bytes with what change makes of them, before it is committed.
  // Raises EInOutError as Commit does.
  void Rewrite(const std::function<std::string(const std::string&)>& change);

 private:
  std::unique_ptr<TDescriptorTarget> target_;
};

// Does everything CreateJad does for one JAR path except the list and the final rename: takes
// the manifest out with unJar, straight into the whole descriptor (it never touches the disk),
// and raises exactly what CreateJad raises. Afterwards unJar's ExtractDir names the JAR's folder,
// as the settings of a create leave it; its entry output and events are as they were.
TPendingJad PrepareJad(TUnJar& unJar, const std::string& jarPath);

}  // namespace velmaret
