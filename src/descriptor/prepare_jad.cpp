// PrepareJad: the manifest taken out with the archive component, the descriptor written whole.
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/error_codes.h"
#include "descriptor/create_jad.h"
#include "descriptor/descriptor_target.h"
#include "descriptor/in_out_error.h"
#include "descriptor/manifest_lines.h"
#include "descriptor/manifest_watch.h"
#include "descriptor/private_folder.h"
#include "platform/buffered_writer.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmaret {

namespace {

// Writes the descriptor from the JAR's size and name and the extracted manifest. Every open,
// read, write and close raises at once; files already open are closed on the way out.
std::unique_ptr<TDescriptorTarget> WriteDescriptor(const std::string& jarPath,
                                                   const std::string& manifestPath,
                                                   const std::string& descriptorPath) {
  TFileHandle jar(FileOpen(jarPath, fmOpenRead | fmShareExclusive));
  if (!jar.IsOpen()) RaiseInOutError(errno, jarPath);
  int64_t size = FileSize(jar.Fd());
  if (size < 0) RaiseInOutError(errno, jarPath);

  TFileHandle manifest(FileOpen(manifestPath, fmOpenRead | fmShareDenyNone));
  if (!manifest.IsOpen()) RaiseInOutError(errno, manifestPath);

  auto target = std::make_unique<TDescriptorTarget>(descriptorPath, jarPath);
  TBufferedWriter out(target->Handle());
  const std::string head = "MIDlet-Jar-Size: " + std::to_string(static_cast<uint32_t>(size)) +
                           "\r\nMIDlet-Jar-URL: " + ExtractFileName(jarPath) + "\r\n";
  out.Write(head.data(), head.size());
  TManifestLines lines(out);
  std::vector<char> buffer(64 * 1024);
  for (int64_t at = 0; !out.Failed();) {
    errno = 0;
    int64_t n = FileRead(manifest.Fd(), buffer.data(), static_cast<int64_t>(buffer.size()), at);
    if (n == 0 && errno != 0) RaiseInOutError(errno, manifestPath);
    if (n == 0) break;
    lines.Feed(buffer.data(), static_cast<size_t>(n));
    at += n;
  }
  lines.Finish();
  if (!manifest.Close()) RaiseInOutError(errno, manifestPath);
  if (!out.Flush()) RaiseInOutError(out.Error(), descriptorPath);
  target->Finish();
  if (!jar.Close()) RaiseInOutError(errno, jarPath);
  return target;
}

}  // namespace

TPendingJad PrepareJad(TUnJar& unJar1, const std::string& jarPath) {
  const std::string descriptorPath = DescriptorPath(jarPath);
  // The manifest goes into a folder of our own, so that nothing of the user's beside the JAR
  // (a META-INF folder of their own, say) is created, replaced or deleted.
  TPrivateFolder scratch;
  {
    TManifestWatch watch(unJar1, scratch.Path());
    unJar1.SetOverwriteMode(TOverwriteMode::omOverwrite);
    unJar1.SetArchiveFile(jarPath);
    unJar1.FileSpec().clear();
    unJar1.FileSpec().push_back("MANIFEST.MF");
    unJar1.SetExtractDir(scratch.Path());
    unJar1.Extract();
    // A manifest that failed its check or could not be decoded is not used.
    if (watch.Failed()) {
      int32_t code = watch.FailedCode();
      std::string message = ErrorMessage(code);
      throw E_RAISE(code, message.empty() ? "Error " + std::to_string(code) : message);
    }
  }
  return TPendingJad(WriteDescriptor(jarPath, FindManifest(scratch.Path()), descriptorPath));
}

}  // namespace velmaret
