// PrepareJad: the manifest taken out of the JAR with the archive component and written, through
// the line rules and the descriptor rules, straight into the descriptor's file.
#include <new>
#include <string>

#include "descriptor/create_jad.h"
#include "descriptor/in_out_error.h"
#include "descriptor/manifest_output.h"
#include "descriptor/manifest_watch.h"
#include "platform/file_handle.h"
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

}  // namespace

TPendingJad PrepareJad(TUnJar& unJar1, const std::string& jarPath) {
  const std::string descriptorPath = DescriptorPath(jarPath);
  TManifestWatch watch(unJar1);
  TManifestOutput output(unJar1, watch, jarPath, descriptorPath);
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
  // Memory that ran out while the JAR was read leaves nothing to tell of it.
  if (unJar1.OutOfMemory()) throw std::bad_alloc();
  // A manifest that failed its check or could not be decoded is not used.
  if (watch.Failed()) watch.RaiseFailure();
  if (!output.Found()) {
    // The JAR that could not be read says why; one without a manifest has none to give.
    TFileHandle jar(FileOpen(jarPath, fmOpenRead | fmShareDenyWrite));
    if (!jar.IsOpen()) RaiseInOutError(errno, jarPath);
    RaiseInOutError(MissingFileError(output.MetaInfSeen()));
  }
  return TPendingJad(output.Take());
}

}  // namespace velmaret
