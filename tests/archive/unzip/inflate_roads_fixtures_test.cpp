// Every fixture extracts the same with ISA-L's road as with zlib's alone: the bytes of every
// entry, the reports, the end checks, the progress figures and the count extracted.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/streams/entry_output.h"
#include "archive/unzip/un_zip.h"
#include "support/sha256.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

// Keeps what each entry's bytes hash to.
class HashingOutput : public TEntryOutput {
 public:
  // Starts each entry on an empty stream, so one entry's bytes can't leak into the next one's
  // hash. The returned pointer is to a member, so only one entry can be open at a time and this
  // object must outlive the extraction.
  TStream32* OpenEntry(const std::string& path, const std::string&) override {
    path_ = path;
    stream_ = TMemoryStream32();
    return &stream_;
  }
  bool CloseEntry(TStream32&) override {
    entries.push_back(path_ + " " + test::Sha256Hex(stream_.Bytes()));
    return true;
  }
  std::vector<std::string> entries;

 private:
  std::string path_;
  TMemoryStream32 stream_;
};

// Sets the variable before the TUnJar is built and removes it at the end, so no run inherits the
// choice of the one before. The environment is shared by the whole process.
std::vector<std::string> RunOn(const std::string& archive, bool zlibOnly) {
  if (zlibOnly)
    setenv("VELMARET_INFLATE", "zlib", 1);
  else
    unsetenv("VELMARET_INFLATE");
  std::vector<std::string> seen;
  HashingOutput output;
  TUnJar unJar(nullptr);
  unJar.OnError = [&](TZipCommon*, const std::string& f, const std::string& e, const std::string& v,
                      int32_t c) {
    seen.push_back("error " + std::to_string(c) + " " + f + " " + e + " " + v);
  };
  unJar.OnProgress = [&](TZipCommon*, uint8_t byFile, uint8_t byArchive) {
    seen.push_back("progress " + std::to_string(byFile) + " " + std::to_string(byArchive));
  };
  unJar.OnEnd = [&](TZipCommon*, const std::string& f, bool passed) {
    seen.push_back("end " + f + (passed ? " passed" : " failed"));
  };
  unJar.SetEntryOutput(&output);
  unJar.SetArchiveFile(archive);
  unJar.SetFileSpec({"*.*"});
  unJar.SetExtractDir("/nowhere");
  // The callbacks have filled the list by now; the count and then the hashes follow, so comparing
  // two lists checks order as well as values.
  seen.push_back("extracted " + std::to_string(unJar.Extract()));
  seen.insert(seen.end(), output.entries.begin(), output.entries.end());
  unsetenv("VELMARET_INFLATE");
  return seen;
}

TEST(InflateRoadsFixturesTest, EveryFixtureExtractsAsWithZlibAlone) {
  std::vector<std::string> files;
  for (const auto& f : std::filesystem::recursive_directory_iterator(test::FixturePath("")))
    if (f.is_regular_file()) files.push_back(f.path().string());
  std::sort(files.begin(), files.end());
  // Without this floor, a missing or emptied fixture folder would let the loop pass having
  // compared next to nothing.
  ASSERT_GT(files.size(), 500u);
  // Files go in whatever their type: the two runs must agree, not succeed, so a fixture that fails
  // to extract must fail identically.
  for (const std::string& file : files) EXPECT_EQ(RunOn(file, false), RunOn(file, true)) << file;
}

}  // namespace
}  // namespace velmaret
