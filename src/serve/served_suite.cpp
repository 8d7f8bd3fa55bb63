#include "serve/served_suite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/unzip/un_zip.h"
#include "descriptor/attribute_reader.h"
#include "descriptor/create_jad.h"
#include "descriptor/jad_check.h"
#include "descriptor/suite_files.h"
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

std::string FirstError(const TSuiteCheck& check) {
  for (const TJadFinding& f : check.findings) {
    if (f.severity != TFindingSeverity::fsError) continue;
    std::string text = f.message;
    if (f.status != 0)
      text += " (" + std::to_string(f.status) + " " + InstallStatusText(f.status) + ")";
    return text;
  }
  return check.errors > 0 ? "the suite check finds errors" : "";
}

}  // namespace

TServedSuite DescribeSuite(const std::string& jarFile, const std::string& relativePath) {
  TServedSuite suite;
  suite.relativePath = relativePath;
  struct stat st;
  if (stat(jarFile.c_str(), &st) == 0) suite.size = st.st_size;

  // The JAR appears in the scratch folder under its own name, so that the descriptor written
  // there names it and the check finds it beside the descriptor.
  TScratchFolder scratch;
  const std::string jarName = ExtractFileName(relativePath);
  const std::string link = scratch.File(jarName);
  const std::string descriptorPath = scratch.File(NameStem(jarName) + ".jad");
  if (symlink(jarFile.c_str(), link.c_str()) != 0)
    throw Exception(std::string("the temporary folder: ") + std::strerror(errno));

  TUnJar unJar(nullptr);
  try {
    PrepareJad(unJar, link).Commit();
    suite.descriptor = ReadWhole(descriptorPath);
  } catch (const Exception& e) {
    suite.problem = e.Message();
  }

  TSuiteCheck check;
  try {
    check = CheckSuite(suite.descriptor.empty() ? link : descriptorPath, unJar);
  } catch (const Exception& e) {
    if (suite.problem.empty()) suite.problem = e.Message();
  }
  if (suite.problem.empty() || suite.descriptor.empty()) {
    std::string first = FirstError(check);
    if (!first.empty()) suite.problem = first;
  }

  // A message that names a file of the scratch folder names it as the suite's.
  for (size_t at; (at = suite.problem.find(scratch.Path() + "/")) != std::string::npos;)
    suite.problem.replace(at, scratch.Path().size() + 1, ExtractFilePath(relativePath));

  if (!suite.descriptor.empty()) {
    TFindingList ignored;
    TAttributeReader reader(TAttributeFormat::afDescriptor, descriptorPath, ignored);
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
