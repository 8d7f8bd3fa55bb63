#include "serve/served_suite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "archive/unzip/un_zip.h"
#include "descriptor/attribute_reader.h"
#include "descriptor/create_jad.h"
#include "descriptor/error_box.h"
#include "descriptor/jad_check.h"
#include "descriptor/pending_jad.h"
#include "platform/exception.h"
#include "platform/paths.h"

namespace velmaret {

namespace {

// A private folder in the temporary folder, removed with what the suite's work left in it.
class TScratchFolder {
 public:
  TScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmaret-serve-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()))
      throw Exception(std::string("the temporary folder: ") + std::strerror(errno));
    path_ = name.data();
  }
  ~TScratchFolder() {
    for (const std::string& file : files_) unlink((path_ + "/" + file).c_str());
    rmdir(path_.c_str());
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  // The path of a file in it, which is removed with the folder.
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) {
    files_.push_back(name);
    return path_ + "/" + name;
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

std::string ReadWhole(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw Exception(path + ": " + std::strerror(errno));
  char buffer[16384];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) throw Exception(path + ": read failed");
  return text;
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw Exception("the temporary folder: " + std::string(std::strerror(errno)));
  bool failed = std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size();
  failed |= std::fclose(f) != 0;
  if (failed) throw Exception("the temporary folder: cannot write");
}

// A failure as jad reports it: the message, and its cause where it names one.
std::string FailureText(const Exception& e) {
  const auto* io = dynamic_cast<const EInOutError*>(&e);
  std::string text = ErrorBoxText(e.Message());
  if (io && !io->Cause.empty()) text += " (" + io->Cause + ")";
  return text;
}

}  // namespace

TServedSuite DescribeSuite(const std::string& jarFile, const std::string& relativePath) {
  TServedSuite suite;
  suite.relativePath = relativePath;
  struct stat st;
  if (stat(jarFile.c_str(), &st) == 0) suite.size = st.st_size;

  // The descriptor is written in the scratch folder, updated from a copy of the one beside the
  // JAR, so that it carries that one's own attributes as jad would, and checked as jad checks.
  TScratchFolder scratch;
  TJadRequest request;
  request.descriptorPath = scratch.File(NameStem(ExtractFileName(relativePath)) + ".jad");
  TUnJar unJar(nullptr);
  try {
    if (std::optional<std::string> old = ReadOldDescriptor(DescriptorPath(jarFile)))
      WriteWhole(request.descriptorPath, *old);
    TPendingJad pending = PrepareJad(unJar, jarFile, request);
    pending.Commit();
    suite.descriptor = ReadWhole(request.descriptorPath);
    if (pending.Outcome().check)
      if (const TJadFinding* first = FirstError(*pending.Outcome().check)) {
        suite.problem = first->message;
        if (first->status != 0)
          suite.problem +=
              " (" + std::to_string(first->status) + " " + InstallStatusText(first->status) + ")";
      }
  } catch (const Exception& e) {
    suite.descriptor.clear();
    suite.problem = FailureText(e);
  }
  // A message that names a file of the scratch folder names it as the suite's.
  for (size_t at; (at = suite.problem.find(scratch.Path() + "/")) != std::string::npos;)
    suite.problem.replace(at, scratch.Path().size() + 1, ExtractFilePath(relativePath));

  if (!suite.descriptor.empty()) {
    TFindingList ignored;
    TAttributeReader reader(TAttributeFormat::afDescriptor, request.descriptorPath, ignored);
    reader.Feed(suite.descriptor.data(), suite.descriptor.size());
    reader.Finish();
    auto value = [&](const char* name) {
      const TAttribute* a = reader.Find(name);
      return a ? a->value : std::string();
    };
    suite.name = value("MIDlet-Name");
    suite.version = value("MIDlet-Version");
    suite.vendor = value("MIDlet-Vendor");
    suite.isSigned = reader.Find("MIDlet-Jar-RSA-SHA1") != nullptr;
    suite.hasNotify = reader.Find("MIDlet-Install-Notify") != nullptr;
  }
  return suite;
}

}  // namespace velmaret
