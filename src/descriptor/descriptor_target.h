#pragma once

#include <functional>
#include <string>

#include "platform/file_handle.h"

namespace velmaret {

// The file a descriptor is written to before it takes the .jad's place, so that a failed or
// concurrent create never leaves a damaged or mixed .jad:
// - normally a new file under a name of its own in the JAR's folder, with the existing .jad's
//   permission bits (0666 less the umask for a new .jad); Commit renames it over the .jad, which
//   is then either the old file or the whole new one. A .jad that is a symbolic link is replaced
//   by the new file and the file it pointed to is not touched;
// - when the folder takes no new file but the .jad exists and may be written, an unnamed file in
//   the temporary folder, which Commit copies into the .jad. A .jad that may be written but not
//   replaced (another user's, in a sticky folder) gets the new file's bytes copied into it too.
// The file is removed on every path that does not commit.
class TDescriptorTarget {
 public:
  // Checks the .jad's place and creates the file; raises EInOutError. An existing .jad that may
  // not be written, or that is the JAR itself, is refused with 5 "File access denied"; a folder
  // or any other kind of file in its place is never replaced.
  TDescriptorTarget(const std::string& descriptorPath, const std::string& jarPath);
  ~TDescriptorTarget();
  TDescriptorTarget(const TDescriptorTarget&) = delete;
  TDescriptorTarget& operator=(const TDescriptorTarget&) = delete;

  const std::string& DescriptorPath() const { return descriptorPath_; }
  // The file to write the descriptor to, from its start.
  int Handle() const { return file_.Fd(); }
  // Everything is written: closes the file (the unnamed one stays open for Commit). Raises
  // EInOutError when closing fails.
  void Finish();
  // Puts the descriptor in place; raises EInOutError. Afterwards, and after a failure, no
  // temporary file is left; a failed rename leaves the .jad as it was.
  void Commit();
  // Replaces what Finish left with what change makes of it; raises EInOutError.
  void Rewrite(const std::function<std::string(const std::string&)>& change);

 private:
  void CopyIntoDescriptor();

  std::string descriptorPath_;
  std::string tempPath_;  // the new file beside the JAR while it exists; empty in place
  TFileHandle file_;
  bool inPlace_ = false;
  bool committed_ = false;  // Commit ran, whether it succeeded or not
};

}  // namespace velmaret
