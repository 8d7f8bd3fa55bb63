// PrepareJad: the manifest taken out of the JAR with the archive component and written, through
// the line rules and the descriptor rules, straight into the descriptor's file.
#include <fcntl.h>

#include <cerrno>
#include <string>

#include "archive/arc_type_words.h"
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

}  // namespace

std::optional<std::string> ReadOldDescriptor(const std::string& path) {
  TFileHandle file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.IsOpen()) {
    // Nothing there, or a link, which is replaced and not read.
    if (errno == ENOENT || errno == ELOOP) return std::nullopt;
    RaiseInOutError(errno, path);
  }
  TFileStatus status;
  if (!GetLinkStatus(path, status)) RaiseInOutError(errno, path);
  if (!status.exists || status.kind != TEntryKind::File) return std::nullopt;
  if (status.size > kMaxOldDescriptorBytes)
    throw EDescriptorRefused(ExtractFileName(path) + " is not a descriptor (over " +
                                 std::to_string(kMaxOldDescriptorBytes >> 20) +
                                 " MiB), so it is left as it is",
                             path);
  std::string bytes;
  char buffer[16 * 1024];
  for (int64_t at = 0;;) {
    errno = 0;
    int64_t n = FileRead(file.Fd(), buffer, sizeof buffer, at);
    if (n == 0 && errno != 0) RaiseInOutError(errno, path);
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
    at += n;
    if (at > kMaxOldDescriptorBytes) RaiseInOutError(EFBIG, path);
  }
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
  {
    TRunSettings settings(unJar1, output);
    unJar1.SetOverwriteMode(TOverwriteMode::omOverwrite);
    unJar1.SetArchiveFile(jarPath);
    unJar1.FileSpec().clear();
    unJar1.FileSpec().push_back("MANIFEST.MF");
    // A JAR named without a folder lies in the current folder: "." says so without asking the
    // system for that folder's name for every JAR.
    const std::string folder = ExtractFileDir(jarPath);
    unJar1.SetExtractDir(folder.empty() ? "." : folder);
    unJar1.Extract();
  }
  // A JAR without its directory is cut short or still being written: its size and entries are
  // not those of the whole file.
  if (unJar1.ReadByScan())
    throw EDescriptorRefused("the JAR is damaged (no central directory)", jarPath);
  // A manifest that failed its check or could not be decoded is not used.
  if (watch.Failed()) watch.RaiseFailure();
  if (!output.Found()) {
    // The JAR that could not be read says why; one without a manifest has none to give.
    TFileHandle jar(FileOpen(jarPath, fmOpenRead | fmShareDenyWrite));
    if (!jar.IsOpen()) RaiseInOutError(errno, jarPath);
    TInOutErrorInfo info = MissingFileError(output.MetaInfSeen());
    info.cause = NoManifestCause(unJar1, FileSize(jar.Fd()));
    info.causeFile = jarPath;
    RaiseInOutError(info);
  }
  std::unique_ptr<TDescriptorTarget> target = output.Take();
  const std::string plain = target->ReadBack();
  std::optional<std::string> old;
  if (!request.edits.fresh) old = ReadOldDescriptor(descriptorPath);
  TDescriptorUpdate update = UpdateDescriptor(plain, old, jarPath, request.edits);
  if (update.refused)
    throw EDescriptorRefused(ExtractFileName(descriptorPath) + " is not a descriptor (" +
                                 update.fault + "), so it is left as it is",
                             descriptorPath);
  if (update.bytes != plain) target->Rewrite(update.bytes);

  TJadOutcome outcome;
  outcome.signatureDropped = update.signatureDropped;
  if (request.check) {
    outcome.check = CheckBuiltSuite(jarPath, descriptorPath, update.bytes, unJar1);
    const std::string folder = ExtractFileDir(jarPath);
    unJar1.SetExtractDir(folder.empty() ? "." : folder);
  }
  if (old && *old == update.bytes) {
    // Nothing to write: the file keeps its inode and times.
    outcome.unchanged = true;
    target.reset();
  } else {
    target->Finish();
  }
  return TPendingJad(std::move(target), descriptorPath, std::move(outcome));
}

}  // namespace velmaret
