// PrepareJad: the manifest taken out of the JAR with the archive component and written, through
// the line rules and the descriptor rules, straight into the descriptor's file.
#include <fcntl.h>

#include <cerrno>
#include <new>
#include <string>

#include "archive/arc_type_words.h"
#include "descriptor/attribute_reader.h"
#include "descriptor/create_jad.h"
#include "descriptor/descriptor_target.h"
#include "descriptor/in_out_error.h"
#include "descriptor/jar_url.h"
#include "descriptor/manifest_output.h"
#include "descriptor/manifest_watch.h"
#include "platform/exception.h"
#include "platform/file_handle.h"
#include "platform/file_status.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmaret {

namespace {

// What a create sets on the component for its run only; put back when it ends.
class TRunSettings {
 public:
  TRunSettings(TUnJar& unJar, TEntryOutput& output)
      : unJar_(unJar),
        entryOutput_(unJar.EntryOutput()),
        confirmOverwrites_(unJar.ConfirmOverwrites()) {
    unJar_.SetEntryOutput(&output);
    // Nothing is written below ExtractDir, so no file there is in the way of the manifest.
    unJar_.SetConfirmOverwrites(false);
  }
  ~TRunSettings() {
    unJar_.SetEntryOutput(entryOutput_);
    unJar_.SetConfirmOverwrites(confirmOverwrites_);
  }
  TRunSettings(const TRunSettings&) = delete;
  TRunSettings& operator=(const TRunSettings&) = delete;

 private:
  TUnJar& unJar_;
  TEntryOutput* entryOutput_;
  bool confirmOverwrites_;
};

// Why no manifest came out of a JAR that could be opened, in the check's words.
std::string NoManifestCause(TUnJar& unJar, int64_t size) {
  if (size == 0) return "empty file";
  if (unJar.ArcType() == TArcType::atNA) return "not a ZIP or JAR archive";
  if (!IsZipFamily(unJar.ArcType()))
    return std::string("not a ZIP or JAR archive: ") + ArcTypeWords(unJar.ArcType());
  return "the JAR has no META-INF/MANIFEST.MF";
}

std::string JarUrlFor(const std::string& jarPath, const TJadRequest& request,
                      const std::string& descriptorPath) {
  if (!request.edits.urlBase.empty())
    return UrlBelowBase(request.edits.urlBase, ExtractFileName(jarPath));
  if (request.descriptorPath.empty()) return RelativeUrlSegment(ExtractFileName(jarPath));
  return RelativeJarUrl(descriptorPath, jarPath);
}

// Runs the component over the JAR with the manifest going into output.
void ExtractManifest(TUnJar& unJar1, const std::string& jarPath, TManifestOutput& output) {
  TRunSettings settings(unJar1, output);
  unJar1.SetOverwriteMode(TOverwriteMode::omOverwrite);
  unJar1.SetArchiveFile(jarPath);
  // Detection has just read the file: the run takes it as it was without a look by name (a
  // file found changed when more of it is read is still refused).
  unJar1.TakeArchiveAsCurrent();
  unJar1.FileSpec().clear();
  unJar1.FileSpec().push_back("MANIFEST.MF");
  // A JAR named without a folder lies in the current folder: "." says so without asking the
  // system for that folder's name for every JAR.
  const std::string folder = ExtractFileDir(jarPath);
  unJar1.SetExtractDir(folder.empty() ? "." : folder);
  unJar1.Extract();
}

// Raises unless the run gave a whole, sound manifest of a JAR read through its directory.
void RequireManifest(TUnJar& unJar1, const std::string& jarPath, TManifestWatch& watch,
                     const TManifestOutput& output) {
  // Memory that ran out while the JAR was read leaves nothing to tell of it.
  if (unJar1.OutOfMemory()) throw std::bad_alloc();
  // A JAR without its directory is cut short or still being written: its size and entries are
  // not those of the whole file.
  if (unJar1.ReadByScan())
    throw EDescriptorRefused("the JAR is damaged (no central directory)", jarPath);
  // A manifest that failed its check or could not be decoded is not used.
  if (watch.Failed()) watch.RaiseFailure();
  if (output.Found()) return;
  // The JAR that could not be read says why; one without a manifest has none to give.
  TFileHandle jar(FileOpen(jarPath, fmOpenRead | fmShareDenyWrite));
  if (!jar.IsOpen()) RaiseInOutError(errno, jarPath);
  TInOutErrorInfo info = MissingFileError(output.MetaInfSeen());
  info.cause = NoManifestCause(unJar1, FileSize(jar.Fd()));
  info.causeFile = jarPath;
  RaiseInOutError(info);
}

// The finished descriptor's bytes: the plain one (held in memory, or spilled to its file
// target) with the old descriptor's attributes, the edits and the request's finishing step.
// A spilled descriptor that changes is rewritten in its file.
TDescriptorUpdate FinishDescriptor(TManifestOutput::TTaken& taken,
                                   const std::optional<std::string>& old,
                                   const std::string& jarPath, const TJadRequest& request) {
  std::unique_ptr<TDescriptorTarget>& target = taken.target;
  TDescriptorUpdate update;
  if (!target) {
    // Held in memory: a file is made only when the descriptor is to be written.
    update = UpdateDescriptor(taken.text, old, jarPath, request.edits);
    if (request.finish && !update.refused) update.bytes = request.finish(update.bytes);
  } else if (old || !request.edits.set.empty() || !request.edits.unset.empty() || request.finish) {
    const std::string plain = target->ReadBack(-1);
    update = UpdateDescriptor(plain, old, jarPath, request.edits);
    if (request.finish && !update.refused) update.bytes = request.finish(update.bytes);
    if (!update.refused && update.bytes != plain) target->Rewrite(update.bytes);
  } else if (request.check) {
    // The plain descriptor stands as it was written; the check reads no more of it than it
    // takes (a manifest may be huge).
    update.bytes = target->ReadBack(static_cast<int64_t>(TAttributeReader::kMaxTextBytes) + 1);
  }
  return update;
}

}  // namespace

std::optional<std::string> ReadOldDescriptor(const std::string& path, int64_t sizeSeen) {
  TFileHandle file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.IsOpen()) {
    // Nothing there, or a link, which is replaced and not read.
    if (errno == ENOENT || errno == ELOOP) return std::nullopt;
    RaiseInOutError(errno, path);
  }
  if (sizeSeen >= 0 && sizeSeen <= kMaxOldDescriptorBytes) {
    // One byte more than was seen is asked for: a file that grew meanwhile, or one that cannot
    // be read so, is measured and read below.
    std::string bytes(static_cast<size_t>(sizeSeen) + 1, '\0');
    errno = 0;
    const int64_t got = FileRead(file.Fd(), bytes.data(), sizeSeen + 1, 0);
    if (got <= sizeSeen && (got > 0 || errno == 0)) {
      bytes.resize(static_cast<size_t>(got));
      return bytes;
    }
  }
  // The descriptor's place was checked when its new file was made: a folder or any other kind
  // of file there is refused before this.
  const int64_t size = FileSize(file.Fd());
  if (size < 0) RaiseInOutError(errno, path);
  if (size > kMaxOldDescriptorBytes)
    throw EDescriptorRefused(ExtractFileName(path) + " is not a descriptor (over " +
                                 std::to_string(kMaxOldDescriptorBytes >> 20) +
                                 " MiB), so it is left as it is",
                             path);
  std::string bytes(static_cast<size_t>(size), '\0');
  errno = 0;
  const int64_t got = FileRead(file.Fd(), bytes.data(), size, 0);
  if (got < 0 || (got == 0 && size > 0 && errno != 0)) RaiseInOutError(errno, path);
  // A file that changed size meanwhile is read as far as it went.
  bytes.resize(static_cast<size_t>(got));
  return bytes;
}

TPendingJad PrepareJad(TUnJar& unJar1, const std::string& jarPath, const TJadRequest& request) {
  const std::string descriptorPath =
      request.descriptorPath.empty() ? DescriptorPath(jarPath) : request.descriptorPath;
  if (request.makeFolders) {
    const std::string folder = ExtractFileDir(descriptorPath);
    if (!folder.empty() && !DirectoryExists(folder) && !ForceDirectories(folder))
      RaiseInOutError(errno, descriptorPath);
  }
  TManifestWatch watch(unJar1);
  TManifestOutput output(unJar1, watch, jarPath, descriptorPath,
                         JarUrlFor(jarPath, request, descriptorPath));
  ExtractManifest(unJar1, jarPath, output);
  RequireManifest(unJar1, jarPath, watch, output);

  TManifestOutput::TTaken taken = output.Take();
  std::unique_ptr<TDescriptorTarget>& target = taken.target;
  // The place is checked before anything of the old descriptor is read, as a file made at once
  // would have checked it; a descriptor spilled to its file was checked then.
  TFileStatus place;
  if (!target) place = TDescriptorTarget::CheckPlace(descriptorPath, jarPath);
  std::optional<std::string> old;
  // No old descriptor is read where the place held none or a link (which is replaced).
  const bool oldMayExist = target || (place.exists && place.kind == TEntryKind::File);
  if (!request.edits.fresh && oldMayExist)
    old = ReadOldDescriptor(descriptorPath, target ? -1 : place.size);
  const TDescriptorUpdate update = FinishDescriptor(taken, old, jarPath, request);
  if (update.refused)
    throw EDescriptorRefused(ExtractFileName(descriptorPath) + " is not a descriptor (" +
                                 update.fault + "), so it is left as it is",
                             descriptorPath);

  TJadOutcome outcome;
  outcome.signatureDropped = update.signatureDropped;
  if (request.check) {
    TBuiltSuite built{descriptorPath, update.bytes, "", "", unJar1.ArchiveSize()};
    output.KeptManifest(built.manifestName, built.manifestBytes);
    outcome.check = CheckBuiltSuite(jarPath, built, unJar1);
    const std::string folder = ExtractFileDir(jarPath);
    unJar1.SetExtractDir(folder.empty() ? "." : folder);
  }
  if (old && *old == update.bytes) {
    // Nothing to write: the file keeps its inode and times.
    outcome.unchanged = true;
    target.reset();
  } else {
    if (!target) {
      target = std::make_unique<TDescriptorTarget>(descriptorPath, place);
      target->Rewrite(update.bytes, true);
    }
    target->Finish();
  }
  return TPendingJad(std::move(target), descriptorPath, std::move(outcome));
}

}  // namespace velmaret
