#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmaret::test {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& text);
std::string ToString(const Bytes& bytes);

// A private temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // Path() + "/" + name
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const Bytes& bytes);
void WriteFile(const std::string& path, const std::string& text);
Bytes ReadFile(const std::string& path);
bool PathExists(const std::string& path);
// Every file below a folder, as paths relative to it, sorted.
std::vector<std::string> ListFiles(const std::string& folder);

struct CommandResult {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};
// Runs a shell command line; stdin is /dev/null.
CommandResult RunCommand(const std::string& commandLine);
std::string ShellQuote(const std::string& text);

// Runs body as an ordinary user (uid and gid 65534, in a child process) when the tests run as the
// superuser, who may read and write anywhere; otherwise runs it directly. Returns body's result,
// which must fit an exit status (0 to 255).
int RunAsOrdinaryUser(const std::function<int()>& body);

// A path below the shared fixtures folder.
std::string FixturePath(const std::string& relative);
// The bytes of a fixture file: a uuencoded (.uu) or base64 (.base64) file decoded, any other as
// it is.
Bytes ReadFixture(const std::string& path);
// The velmaret-cli program of this build.
std::string CliPath();

uint32_t Crc32Of(const Bytes& data);
Bytes DeflateRaw(const Bytes& data, int level = 6);

// A DOS date-time from its parts (local time).
uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second);

// One entry of an archive built by ZipBuilder.
struct ZipEntry {
  std::string name;
  Bytes data;                         // the uncompressed content
  uint16_t method = 0;                // 0 stored, 8 deflated by zlib; any other needs `compressed`
  uint16_t flags = 0;                 // bit 3 writes a data descriptor and zero CRC/sizes locally
  uint32_t dosDateTime = 0x52A32060;  // 2021-05-03 04:03:00
  uint32_t externalAttr = 0;
  Bytes localExtra;
  Bytes centralExtra;
  std::optional<Bytes> compressed;           // the stored data as it is to be written
  std::optional<uint32_t> crc;               // overrides the computed CRC
  std::optional<uint32_t> uncompressedSize;  // overrides the recorded sizes (both headers)
  std::optional<uint32_t> compressedSize;
  std::optional<std::string> centralName;  // a different name in the central header
};
// An entry with the given name, text content, method and flags; everything else as default.
ZipEntry TextEntry(const std::string& name, const std::string& data, uint16_t method = 0,
                   uint16_t flags = 0);

// Builds ZIP archives in memory: prefix, local headers and data, central directory, optional
// Zip64 end records, end record and comment.
class ZipBuilder {
 public:
  ZipBuilder& Prefix(const Bytes& bytes);
  // Central-directory offsets count the prefix (true) or start after it (false, as when an
  // archive is appended to a stub with cat).
  ZipBuilder& OffsetsIncludePrefix(bool value);
  ZipBuilder& Add(const ZipEntry& entry);
  ZipBuilder& Add(const std::string& name, const std::string& content, uint16_t method = 0);
  ZipBuilder& Comment(const Bytes& comment);
  ZipBuilder& Zip64Records(bool value);      // Zip64 end record and locator before the end record
  ZipBuilder& CentralDirectory(bool value);  // false: local headers and data only
  ZipBuilder& EndRecord(bool value);         // false: no end record
  Bytes Build() const;

 private:
  Bytes prefix_;
  bool offsetsIncludePrefix_ = true;
  std::vector<ZipEntry> entries_;
  Bytes comment_;
  bool zip64_ = false;
  bool central_ = true;
  bool end_ = true;
};

// A manifest that the suite check finds nothing wrong with, given a class A.class in the JAR.
extern const char kInstallableManifest[];
// A JAR of that manifest and A.class.
Bytes InstallableJar();

void PutLe16(Bytes& out, uint16_t v);
void PutLe32(Bytes& out, uint32_t v);
void PutLe64(Bytes& out, uint64_t v);

}  // namespace velmaret::test
