#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/unzip/un_zip.h"
#include "descriptor/descriptor_update.h"
#include "descriptor/jad_check.h"

namespace velmaret {

class TDescriptorTarget;

// What a run asks of each descriptor it prepares.
struct TJadRequest {
  TDescriptorEdits edits;
  // Where the descriptor goes; empty: beside the JAR, named after it. Its MIDlet-Jar-URL is then
  // the relative path from there to the JAR (unless edits.urlBase is given).
  std::string descriptorPath;
  // Create the descriptor's folder (and those above it) when it is missing.
  bool makeFolders = false;
  // Check the finished descriptor with its JAR as the check command would.
  bool check = true;
  // Changes the finished descriptor (after the update and the edits) before it is checked and
  // written: sign adds the signature here. May raise Exception, which fails the JAR.
  std::function<std::string(const std::string& descriptor)> finish;
};

// What became of a prepared descriptor besides its bytes.
struct TJadOutcome {
  // The finished descriptor equals the existing .jad byte for byte: Commit leaves the file be.
  bool unchanged = false;
  // The old descriptor's signature no longer verified over the JAR and was left out.
  bool signatureDropped = false;
  // The check of the finished descriptor, when the request asked for it.
  std::optional<TSuiteCheck> check;
};

// A descriptor written completely to a temporary file beside its JAR, not yet in place. Movable,
// not copyable; several may be pending at once (one per JAR) and be committed in any order.
class TPendingJad {
 public:
  // target is null when nothing is to be written (outcome.unchanged).
  TPendingJad(std::unique_ptr<TDescriptorTarget> target, std::string descriptorPath,
              TJadOutcome outcome);
  TPendingJad(TPendingJad&& other) noexcept;
  TPendingJad& operator=(TPendingJad&& other) noexcept;
  // Removes the temporary file unless committed.
  ~TPendingJad();

  // Where the descriptor goes: the JAR's folder + name stem + ".jad", or the request's path.
  const std::string& DescriptorPath() const { return descriptorPath_; }
  const TJadOutcome& Outcome() const { return outcome_; }
  // Renames the descriptor over the .jad. Raises EInOutError as CreateJad would; after a failure
  // the temporary file is gone and the .jad is as it was. A second call does nothing.
  void Commit();

 private:
  std::unique_ptr<TDescriptorTarget> target_;
  std::string descriptorPath_;
  TJadOutcome outcome_;
};

// Does everything CreateJad does for one JAR path except the list and the final rename: takes
// the manifest out with unJar, straight into the whole descriptor (it never touches the disk),
// updates it from the descriptor that stands where it goes (see UpdateDescriptor), and raises
// exactly what CreateJad raises. A JAR read without its central directory, and an existing file
// that is no descriptor (unless request.edits.fresh), raise Exception and nothing is written.
// Afterwards unJar's ExtractDir names the JAR's folder, as the settings of a create leave it;
// its entry output and events are as they were.
TPendingJad PrepareJad(TUnJar& unJar, const std::string& jarPath, const TJadRequest& request = {});

// The old descriptor's bytes at path, a regular file (links are not followed); none when there
// is no such file. Raises EInOutError when it cannot be read, and Exception for one of more
// than kMaxOldDescriptorBytes. sizeSeen, when not -1, is the size a look at path found a moment
// ago: the file is then read without being measured first.
constexpr int64_t kMaxOldDescriptorBytes = 16 << 20;
std::optional<std::string> ReadOldDescriptor(const std::string& path, int64_t sizeSeen = -1);

}  // namespace velmaret
