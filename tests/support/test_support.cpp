/*
 * Gives tests their surroundings: temporary folders, file access, shell commands, decoded fixtures
 * and ZIP archives built byte by byte. TempDir owns its folder and removes it on destruction, and
 * RunCommand relies on that for its stderr file. ZipBuilder collects settings and entries through
 * chained calls, and nothing is laid out until Build, which is const and can be called again.
 * Entries may override sizes, CRC, names and data, so archives whose headers disagree with their
 * content can be made.
 */
#include "support/test_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace velmaret::test {

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string ToString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

namespace {

void RemoveTree(const std::string& path) {
  struct stat st {};
  // lstat does not follow symbolic links, so a link is unlinked and its target left alone.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // Gives the owner full access again, since a folder without it could not be listed or emptied.
    chmod(path.c_str(), 0700);
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      closedir(dir);
    }
    // rmdir needs an empty folder, so the children have gone first.
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

void CollectFiles(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
  DIR* dir = opendir((root + "/" + rel).c_str());
  // A folder that cannot be opened adds nothing to the list.
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string child = rel.empty() ? name : rel + "/" + name;
    struct stat st {};
    // Folders are listed with a trailing slash, then entered. A symbolic link to a folder is
    // listed like a file and not entered.
    if (lstat((root + "/" + child).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      out.push_back(child + "/");
      CollectFiles(root, child, out);
    } else {
      out.push_back(child);
    }
  }
  closedir(dir);
}

std::string ReadAll(FILE* f) {
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmaret-test-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in NUL.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() { RemoveTree(path_); }

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::string& path, const std::string& text) { WriteFile(path, ToBytes(text)); }

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool PathExists(const std::string& path) {
  struct stat st {};
  // A symbolic link whose target is missing still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> files;
  CollectFiles(folder, "", files);
  // readdir gives no fixed order; sorting makes the list comparable.
  std::sort(files.begin(), files.end());
  return files;
}

CommandResult RunCommand(const std::string& commandLine) {
  TempDir dir;
  // popen carries only stdout, so stderr goes to a file in a folder that lives as long as this
  // call.
  std::string errPath = dir / "stderr";
  // The parentheses make both redirections cover the whole command line, such as "a && b". With
  // /dev/null as input, a command that reads stdin meets the end of file and does not wait.
  std::string full = "(" + commandLine + ") </dev/null 2>" + ShellQuote(errPath);
  CommandResult result;
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return result;
  // Output is read to its end before pclose waits, so a command with much output cannot stall on a
  // full pipe.
  result.out = ReadAll(pipe);
  int status = pclose(pipe);
  // -1 stands for a shell that did not exit normally.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (FILE* f = fopen(errPath.c_str(), "rb")) {
    result.err = ReadAll(f);
    fclose(f);
  }
  return result;
}

std::string ShellQuote(const std::string& text) {
  // Inside single quotes the shell treats each character literally except the quote itself, which
  // is written by closing, adding an escaped quote and reopening: it's becomes 'it'\''s'. Empty
  // text gives '', still one argument.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

int RunAsOrdinaryUser(const std::function<int()>& body) {
  // Root passes file permission checks, so a body that expects a refusal must run under another
  // user. Without root it runs in this process.
  if (::geteuid() != 0) return body();
  pid_t child = ::fork();
  if (child < 0) return -1;
  // Only the exit status comes back from the child: changes to memory are lost, and only the low 8
  // bits of the result survive, so 256 would read as 0. _exit skips the exit handlers and static
  // destructors copied from the parent.
  if (child == 0) {
    // The group has to change first, because after setuid the process may no longer change it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FixturePath(const std::string& relative) {
  return std::string(VELMARET_FIXTURES) + "/" + relative;
}

Bytes ReadFixture(const std::string& path) {
  Bytes raw = ReadFile(path);
  // The size check comes first so that the subtraction cannot wrap for a path shorter than the
  // suffix.
  auto endsWith = [&](const std::string& tail) {
    return path.size() >= tail.size() &&
           path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  };
  Bytes out;
  if (endsWith(".base64")) {
    static const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint32_t bits = 0;
    int count = 0;
    for (uint8_t c : raw) {
      size_t v = kAlphabet.find(static_cast<char>(c));
      // Line breaks and padding are skipped; bits left over at the end are dropped.
      if (c == '=' || v == std::string::npos) continue;
      // Each character adds six bits and a byte leaves once eight are waiting. "TW" is 19 and 22:
      // 19 * 64 + 22 = 1238, shifted right by 4 gives 77, "M", with four bits kept. Older bits
      // move off the top and do no harm.
      bits = bits << 6 | static_cast<uint32_t>(v);
      count += 6;
      if (count >= 8) {
        count -= 8;
        out.push_back(static_cast<uint8_t>(bits >> count));
      }
    }
    return out;
  }
  if (!endsWith(".uu")) return raw;
  // Lines after "begin ...": a length character, then four characters for every three bytes.
  std::string text = ToString(raw);
  size_t at = text.find("begin ");
  // From here on, at is the line break before the next line to decode. Without a begin line it is
  // the text's end, so the result is empty.
  at = at == std::string::npos ? text.size() : text.find('\n', at);
  while (at != std::string::npos && at + 1 < text.size()) {
    size_t end = text.find('\n', at + 1);
    std::string line =
        text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    at = end;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "end") break;
    if (line.empty()) continue;
    // The mask makes both the space and the backquote zero, the two ways encoders write it.
    auto value = [](char c) { return static_cast<uint32_t>((c - 32) & 63); };
    // "#0V%T" has length 35 - 32 = 3 and the values 16, 54, 5 and 52, which join to 0x436174,
    // "Cat".
    size_t length = value(line[0]);
    Bytes bytes;
    for (size_t i = 1; i < line.size() && bytes.size() < length; i += 4) {
      // Characters missing at the end of a line count as zero, as when trailing spaces were
      // stripped.
      uint32_t group = 0;
      for (size_t k = 0; k < 4; ++k)
        group = group << 6 | (i + k < line.size() ? value(line[i + k]) : 0);
      for (int k = 2; k >= 0; --k) bytes.push_back(static_cast<uint8_t>(group >> (8 * k)));
    }
    // Groups give three bytes at a time: a length of 4 decodes six and keeps four.
    bytes.resize(std::min(bytes.size(), length));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

std::string CliPath() { return VELMARET_CLI; }

uint32_t Crc32Of(const Bytes& data) {
  // For empty data this is 0, the CRC-32 of no bytes.
  return static_cast<uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
}

ZipEntry TextEntry(const std::string& name, const std::string& data, uint16_t method,
                   uint16_t flags) {
  ZipEntry e;
  e.name = name;
  e.data = ToBytes(data);
  e.method = method;
  e.flags = flags;
  return e;
}

Bytes DeflateRaw(const Bytes& data, int level) {
  z_stream zs{};
  // Negative window bits give raw deflate without the zlib header and checksum, the form ZIP
  // method 8 stores.
  deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound makes the buffer large enough for a single deflate call with Z_FINISH.
  Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())) + 16);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
  // The date fills the high 16 bits and the time the low 16, in steps of two seconds: 2024-01-02
  // 03:04:06 gives 0x58221883. The year must lie in 1980 to 2107 to fit its seven bits.
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(month) << 21) |
         (static_cast<uint32_t>(day) << 16) | (static_cast<uint32_t>(hour) << 11) |
         (static_cast<uint32_t>(minute) << 5) | (static_cast<uint32_t>(second) / 2);
}

void PutLe16(Bytes& out, uint16_t v) {
  // Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLe32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutLe64(Bytes& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

ZipBuilder& ZipBuilder::Prefix(const Bytes& bytes) {
  prefix_ = bytes;
  return *this;
}
ZipBuilder& ZipBuilder::OffsetsIncludePrefix(bool value) {
  offsetsIncludePrefix_ = value;
  return *this;
}
ZipBuilder& ZipBuilder::Add(const ZipEntry& entry) {
  entries_.push_back(entry);
  return *this;
}
ZipBuilder& ZipBuilder::Add(const std::string& name, const std::string& content, uint16_t method) {
  ZipEntry e;
  e.name = name;
  e.data = ToBytes(content);
  e.method = method;
  return Add(e);
}
ZipBuilder& ZipBuilder::Comment(const Bytes& comment) {
  comment_ = comment;
  return *this;
}
ZipBuilder& ZipBuilder::Zip64Records(bool value) {
  zip64_ = value;
  return *this;
}
ZipBuilder& ZipBuilder::CentralDirectory(bool value) {
  central_ = value;
  return *this;
}
ZipBuilder& ZipBuilder::EndRecord(bool value) {
  end_ = value;
  return *this;
}

Bytes ZipBuilder::Build() const {
  Bytes out = prefix_;
  // Offsets are counted from base. After a 100-byte prefix the first entry is at 0, or at 100 when
  // offsets include the prefix.
  const uint64_t base = offsetsIncludePrefix_ ? 0 : prefix_.size();
  struct Placed {
    uint64_t offset;
    uint32_t crc;
    uint32_t csize;
    uint32_t usize;
  };
  std::vector<Placed> placed;
  for (const ZipEntry& e : entries_) {
    // Given compressed bytes win; otherwise only method 8 is compressed here, and any other method
    // stores the data as it is under that method number.
    Bytes data = e.compressed ? *e.compressed : e.method == 8 ? DeflateRaw(e.data) : e.data;
    uint32_t crc = e.crc ? *e.crc : Crc32Of(e.data);
    uint32_t csize = e.compressedSize ? *e.compressedSize : static_cast<uint32_t>(data.size());
    uint32_t usize =
        e.uncompressedSize ? *e.uncompressedSize : static_cast<uint32_t>(e.data.size());
    // Flag bit 3 moves CRC and sizes behind the data: the local header then holds zeros, while the
    // central directory still gets the values.
    bool descriptor = (e.flags & 8) != 0;
    // The offset must be taken before the header is appended; the central directory finds it by
    // the same index.
    placed.push_back({out.size() - base, crc, csize, usize});
    PutLe32(out, 0x04034B50);
    PutLe16(out, 20);
    PutLe16(out, e.flags);
    PutLe16(out, e.method);
    PutLe32(out, e.dosDateTime);
    PutLe32(out, descriptor ? 0 : crc);
    PutLe32(out, descriptor ? 0 : csize);
    PutLe32(out, descriptor ? 0 : usize);
    PutLe16(out, static_cast<uint16_t>(e.name.size()));
    PutLe16(out, static_cast<uint16_t>(e.localExtra.size()));
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.localExtra.begin(), e.localExtra.end());
    out.insert(out.end(), data.begin(), data.end());
    if (descriptor) {
      PutLe32(out, 0x08074B50);
      PutLe32(out, crc);
      PutLe32(out, csize);
      PutLe32(out, usize);
    }
  }
  if (!central_) return out;
  uint64_t dirStart = out.size() - base;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const ZipEntry& e = entries_[i];
    // A separate central name lets the two headers of one entry disagree.
    const std::string& name = e.centralName ? *e.centralName : e.name;
    PutLe32(out, 0x02014B50);
    // The high byte 3 marks a Unix origin, so readers take the upper 16 bits of the external
    // attributes as the file mode.
    PutLe16(out, 0x031E);
    PutLe16(out, 20);
    PutLe16(out, e.flags);
    PutLe16(out, e.method);
    PutLe32(out, e.dosDateTime);
    PutLe32(out, placed[i].crc);
    PutLe32(out, placed[i].csize);
    PutLe32(out, placed[i].usize);
    PutLe16(out, static_cast<uint16_t>(name.size()));
    PutLe16(out, static_cast<uint16_t>(e.centralExtra.size()));
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe32(out, e.externalAttr);
    PutLe32(out, static_cast<uint32_t>(placed[i].offset));
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), e.centralExtra.begin(), e.centralExtra.end());
  }
  uint64_t dirSize = out.size() - base - dirStart;
  // Without an end record the ZIP64 records are left out too.
  if (!end_) return out;
  if (zip64_) {
    uint64_t recordOffset = out.size() - base;
    PutLe32(out, 0x06064B50);
    // The size counts what follows this field: 2 + 2 + 4 + 4 and four 8-byte values make 44.
    PutLe64(out, 44);
    PutLe16(out, 45);
    PutLe16(out, 45);
    PutLe32(out, 0);
    PutLe32(out, 0);
    PutLe64(out, entries_.size());
    PutLe64(out, entries_.size());
    PutLe64(out, dirSize);
    PutLe64(out, dirStart);
    // The locator comes right after the record and before the ordinary end record, where readers
    // look for it.
    PutLe32(out, 0x07064B50);
    PutLe32(out, 0);
    PutLe64(out, recordOffset);
    PutLe32(out, 1);
  }
  PutLe32(out, 0x06054B50);
  PutLe16(out, 0);
  PutLe16(out, 0);
  // The ordinary record carries the counts, size and offset themselves even when ZIP64 records
  // come before it.
  PutLe16(out, static_cast<uint16_t>(entries_.size()));
  PutLe16(out, static_cast<uint16_t>(entries_.size()));
  PutLe32(out, static_cast<uint32_t>(dirSize));
  PutLe32(out, static_cast<uint32_t>(dirStart));
  PutLe16(out, static_cast<uint16_t>(comment_.size()));
  out.insert(out.end(), comment_.begin(), comment_.end());
  return out;
}

const char kInstallableManifest[] =
    "MIDlet-Name: A\nMIDlet-Version: 1.0\nMIDlet-Vendor: V\nMIDlet-1: A, , A\n"
    "MicroEdition-Profile: MIDP-2.0\nMicroEdition-Configuration: CLDC-1.1\n";

// The smallest JAR the tests treat as installable: the manifest's MIDlet-1 names class A, and
// A.class holds just the four bytes that open a class file.
Bytes InstallableJar() {
  return ZipBuilder()
      .Add("META-INF/MANIFEST.MF", kInstallableManifest)
      .Add("A.class", "\xCA\xFE\xBA\xBE")
      .Build();
}

}  // namespace velmaret::test
