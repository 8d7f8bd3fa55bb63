#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_handle.h"
#include "platform/file_status.h"

namespace velmaret {

// The file a descriptor is written to before it takes the .jad's place, so that a failed or
// concurrent create never leaves a damaged or mixed .jad:
// - normally a new file without a name in the .jad's folder (where the file system makes none,
//   one under a name of its own that a signal removes), with the existing .jad's permission bits
//   (0666 less the umask for a new .jad). Commit gives it the .jad's name when there is no .jad,
//   else a name of its own that it renames over the .jad, which is then either the old file or
//   the whole new one. A .jad that is a symbolic link is replaced by the new file and the file
//   it pointed to is not touched;
// - when the folder takes no new file but the .jad exists and may be written, an unnamed file in
//   the temporary folder, which Commit copies into the .jad. A .jad that may be written but not
//   replaced (another user's, in a sticky folder) gets the new file's bytes copied into it too.
//   The old bytes are kept meanwhile and written back when the copy fails, so a .jad over
//   kMaxInPlaceBytes is never written in place.
// The file is removed on every path that does not commit.
class TDescriptorTarget {
 public:
  static constexpr int64_t kMaxInPlaceBytes = 1 << 20;

  // Checks the .jad's place and creates the file; raises EInOutError. An existing .jad that may
  // not be written, or that is the JAR itself, is refused with 5 "File access denied"; a folder
  // or any other kind of file in its place is never replaced.
  TDescriptorTarget(const std::string& descriptorPath, const std::string& jarPath);
  // The same, with the .jad's place as CheckPlace found it.
  TDescriptorTarget(const std::string& descriptorPath, const TFileStatus& place);
  // The checks of the .jad's place that the constructor makes, without making a file; the
  // .jad's status (a symbolic link not followed).
  static TFileStatus CheckPlace(const std::string& descriptorPath, const std::string& jarPath);
  ~TDescriptorTarget();
  TDescriptorTarget(const TDescriptorTarget&) = delete;
  TDescriptorTarget& operator=(const TDescriptorTarget&) = delete;

  const std::string& DescriptorPath() const { return descriptorPath_; }
  // The file to write the descriptor to, from its start.
  int Handle() const { return file_.Fd(); }
  // The file's bytes so far from its start, at most maxBytes of them (-1: all); raises
  // EInOutError.
  std::string ReadBack(int64_t maxBytes) const;
  // Replaces the file's bytes (empty: it has none yet); raises EInOutError.
  void Rewrite(const std::string& bytes, bool empty = false);
  // Everything is written: closes the file (the unnamed one stays open for Commit). Raises
  // EInOutError when closing fails.
  void Finish();
  // Puts the descriptor in place; raises EInOutError. Afterwards, and after a failure, no
  // temporary file is left; a failed rename leaves the .jad as it was.
  void Commit();

 private:
  void CopyIntoDescriptor();
  // Names the unnamed file: the .jad's name when there is no .jad, else tempPath_.
  void LinkUnnamed();
  void ForgetTempName();

  std::string descriptorPath_;
  // The JAR's folder, held: the new file is made, named, renamed and removed in the folder that
  // was looked at, even when its name comes to lead elsewhere meanwhile. Shared with the other
  // descriptors of a batch in that folder (see TJadFolderScope).
  std::shared_ptr<const TFileHandle> folder_;
  std::string tempPath_;  // the new file beside the JAR while it exists; empty in place
  TFileHandle file_;
  int tempSlot_ = -1;     // tempPath_'s slot in the signal's clean-up list
  bool unnamed_ = false;  // the file has no name yet
  bool existed_ = false;  // something stood at the .jad's path when the file was made
  bool inPlace_ = false;
  bool committed_ = false;  // Commit ran, whether it succeeded or not
};

}  // namespace velmaret
