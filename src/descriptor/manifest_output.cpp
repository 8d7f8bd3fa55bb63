#include "descriptor/manifest_output.h"

#include <cerrno>

#include "descriptor/in_out_error.h"
#include "platform/paths.h"

namespace velmaret {

namespace {

constexpr char kFolder[] = "META-INF";
constexpr char kFile[] = "MANIFEST.MF";

}  // namespace

bool IsManifestPath(const std::string& path, TManifestRank& rank) {
  if (!SameTextAscii(path, std::string(kFolder) + "/" + kFile)) return false;
  const size_t slash = path.find('/');
  std::string folderName = path.substr(0, slash), fileName = path.substr(slash + 1);
  rank = TManifestRank{folderName != kFolder, folderName, fileName != kFile, fileName};
  return true;
}

TManifestOutput::TManifestOutput(TUnJar& unJar, TManifestWatch& watch, std::string jarPath,
                                 std::string descriptorPath, std::string jarUrl)
    : unJar_(unJar),
      watch_(watch),
      jarPath_(std::move(jarPath)),
      descriptorPath_(std::move(descriptorPath)),
      jarUrl_(std::move(jarUrl)) {}

int64_t TManifestOutput::TManifestStream::Write(const void* buffer, int64_t count) {
  int64_t written = TNullStream32::Write(buffer, count);
  // After a failed write the descriptor is lost anyway; the rest of the entry is still checked.
  if (written > 0 && owner_.lines_ && !owner_.writer_->Failed()) {
    owner_.lines_->Feed(static_cast<const char*>(buffer), static_cast<size_t>(written));
    std::string& kept = owner_.manifestBytes_;
    if (kept.size() + static_cast<size_t>(written) > kMaxKeptManifest)
      owner_.manifestOverBound_ = true;
    else
      kept.append(static_cast<const char*>(buffer), static_cast<size_t>(written));
  }
  return written;
}

TStream32* TManifestOutput::OpenEntry(const std::string& path, const std::string& storedName) {
  const std::string& folder = unJar_.ExtractDir();
  std::string rest = path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : "";
  size_t slash = rest.find('/');
  if (slash != std::string::npos && SameTextAscii(rest.substr(0, slash), kFolder))
    metaInfSeen_ = true;
  TRank rank;
  const bool isManifest = IsManifestPath(rest, rank);
  watch_.EntryOpened(isManifest);
  if (!isManifest) return &otherStream_;
  if (best_ && rank > *best_) return &otherStream_;  // a better spelling was written already
  best_ = rank;
  ++manifestEntries_;
  manifestName_ = storedName;
  manifestBytes_.clear();
  manifestOverBound_ = false;
  return StartDescriptor() ? &manifestStream_ : &otherStream_;
}

bool TManifestOutput::StartDescriptor() {
  lines_.reset();
  rules_.reset();
  if (targetError_) return false;
  if (!writer_) {
    // A descriptor of ordinary size is held in memory: it may equal the one there already, and
    // then no file is made at all. A larger one goes on in its file.
    writer_ = std::make_unique<TBufferedWriter>(
        [this] {
          try {
            target_ = std::make_unique<TDescriptorTarget>(descriptorPath_, jarPath_);
            return target_->Handle();
          } catch (...) {
            targetError_ = std::current_exception();
            errno = EIO;
            return -1;
          }
        },
        kHeldBytes);
  } else if (!writer_->Restart()) {
    return false;
  }
  // The archive is open while its entries are decoded: its size is the JAR's.
  const std::string head =
      "MIDlet-Jar-Size: " + std::to_string(static_cast<uint32_t>(unJar_.ArchiveSize())) +
      "\r\nMIDlet-Jar-URL: " + jarUrl_ + "\r\n";
  writer_->Write(head.data(), head.size());
  rules_.emplace(*writer_);
  lines_.emplace(*rules_);
  return true;
}

bool TManifestOutput::CloseEntry(TStream32& stream) {
  // The end of the manifest ends its last line.
  if (&stream == &manifestStream_ && lines_) lines_->Finish();
  return true;
}

bool TManifestOutput::KeptManifest(std::string& storedName, std::string& bytes) const {
  if (manifestEntries_ != 1 || manifestOverBound_ ||
      !SameTextAscii(manifestName_, std::string(kFolder) + "/" + kFile))
    return false;
  storedName = manifestName_;
  bytes = manifestBytes_;
  return true;
}

TManifestOutput::TTaken TManifestOutput::Take() {
  if (targetError_) std::rethrow_exception(targetError_);
  if (writer_->Holding()) return {nullptr, std::string(writer_->Held())};
  if (!writer_->Flush()) RaiseInOutError(writer_->Error(), descriptorPath_);
  return {std::move(target_), ""};
}

}  // namespace velmaret
