// Benchmark driver for the unshrink and unreduce decoders (built by shrink_reduce.sh).
//   byte_coded_bench decode ARCHIVE REPEAT   decodes every entry with methods 1 to 5, REPEAT
//                                             times, to a sink; prints bytes, seconds and MB/s
//   byte_coded_bench shrink INPUT OUTPUT.zip  writes a ZIP with INPUT as one shrunk entry
//   byte_coded_bench shrink-many OUTPUT.zip COPIES INPUT...
//                                             writes a ZIP with every INPUT shrunk, COPIES times
//                                             (named cK/INPUT)
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/decoders/byte_coded_entry.h"
#include "archive/error_codes.h"
#include "platform/file_system.h"

using namespace velmaret;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Builds the value from the highest byte down, so p[0] ends lowest: bytes 34 12 with n = 2 give
// 0x1234. n is at most 4, the width of the result.
uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The inverse of Le, low byte first; whatever lies above n bytes of v is dropped.
void PutLe(Bytes& out, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Counts what is written and forgets it.
class SinkStream : public TStream32 {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override { return count; }
  int64_t Seek(int64_t, int) override { return 0; }
};

// The component's share of decoding: block reads, writes with the running CRC, progress.
class BenchHost : public TDecodeHost {
 public:
  int64_t ReadBlock(TStream32& stream, uint8_t* buffer, bool, int, int64_t count) override {
    return stream.Read(buffer, count);
  }
  int64_t WriteBlock(TStream32*& out, const uint8_t* buffer, bool, int, int64_t count,
                     bool) override {
    const int64_t n = out->Write(buffer, count);
    // zlib's crc32 takes and returns the finished, inverted value, while RunningCrc32 holds the
    // register before that inversion, hence the complement on both sides. Decode inverts once more
    // before comparing with the directory.
    counters.RunningCrc32 =
        ~static_cast<uint32_t>(crc32(~counters.RunningCrc32, buffer, static_cast<uInt>(n)));
    return n;
  }
  void ReportProgress(int64_t, int64_t, int64_t) override {}
  void ProcessMessages() override {}
  bool Cancel() const override { return false; }
  void RaiseDecodeError(int32_t code) override { throw E_RAISE(code, ErrorMessage(code)); }
  TDecodeCounters& Counters() override { return counters; }
  TDecodeCounters counters;
};

// Reads the central directory only; the entries' data is read from the file as it is decoded,
// so memory stays at the decoder's buffers whatever the entry size.
int Decode(const std::string& path, int repeat) {
  TFileStream32 file(path, fmOpenRead | fmShareDenyWrite);
  const int64_t fileSize = file.Size();
  // The end record is 22 bytes plus a comment of up to 65535, so it must begin within the last
  // 65557 bytes.
  Bytes tail(static_cast<size_t>(std::min<int64_t>(fileSize, 65557)));
  file.Seek(fileSize - static_cast<int64_t>(tail.size()), soFromBeginning);
  file.ReadBuffer(tail.data(), static_cast<int64_t>(tail.size()));
  size_t end = tail.size() - 22;
  while (Le(&tail[end], 4) != 0x06054b50) --end;
  const uint32_t count = Le(&tail[end + 10], 2);
  Bytes central(Le(&tail[end + 12], 4));
  file.Seek(Le(&tail[end + 16], 4), soFromBeginning);
  file.ReadBuffer(central.data(), static_cast<int64_t>(central.size()));
  struct Entry {
    TEntryInfo info;
    uint32_t crc;
    int64_t dataOffset;
  };
  std::vector<Entry> entries;
  for (size_t i = 0, pos = 0; i < count; ++i) {
    const uint8_t* c = &central[pos];
    Entry e;
    e.info.Method = Le(c + 10, 2);
    e.crc = Le(c + 16, 4);
    e.info.CompressedSize = Le(c + 20, 4);
    e.info.UncompressedSize = Le(c + 24, 4);
    uint8_t local[30];
    file.Seek(Le(c + 42, 4), soFromBeginning);
    file.ReadBuffer(local, 30);
    // The data begins after the local header's own name and extra field, whose lengths can differ
    // from the central copy, so they are read from the local header. With a header at 0, an 8-byte
    // name and no extra field, the data begins at 30 + 8 = 38.
    e.dataOffset = Le(c + 42, 4) + 30 + Le(local + 26, 2) + Le(local + 28, 2);
    if (e.info.Method >= 1 && e.info.Method <= 5) entries.push_back(e);
    // Runs for skipped methods too: a central record is 46 fixed bytes plus name, extra field and
    // comment, and the next one is found only by stepping over all of them.
    pos += 46 + Le(c + 28, 2) + Le(c + 30, 2) + Le(c + 32, 2);
  }
  uint64_t total = 0;
  int bad = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < repeat; ++r) {
    for (const Entry& e : entries) {
      // A new host for each entry, so that the CRC and the remaining sizes do not carry over from
      // the one before.
      BenchHost host;
      host.counters.CompressedLeft = static_cast<int64_t>(e.info.CompressedSize);
      host.counters.UncompressedLeft = static_cast<int64_t>(e.info.UncompressedSize);
      file.Seek(e.dataOffset, soFromBeginning);
      SinkStream sink;
      TStream32* out = &sink;
      // A message from the decoder counts as a failure just as a CRC mismatch does. One entry may
      // count twice, which is harmless because bad is only tested for zero.
      DecodeByteCodedEntry(host, file, out, e.info, [&](const std::string&) { ++bad; });
      if ((host.counters.RunningCrc32 ^ 0xFFFFFFFFu) != e.crc) ++bad;
      // Throughput is measured in declared uncompressed bytes. The timed part includes file reads
      // and the CRC, but not parsing the directory.
      total += e.info.UncompressedSize;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu entries x %d: %llu bytes in %.3f s = %.1f MB/s%s\n", entries.size(), repeat,
              static_cast<unsigned long long>(total), seconds, total / seconds / 1e6,
              bad ? " (CRC FAILURES)" : "");
  return bad ? 1 : 0;
}

// LZW with codes of 9 to 13 bits, widened with 256/1 as needed and partially cleared (256/2)
// whenever all codes are taken. The encoder keeps the decoder's tables as the decoder builds
// them and uses only codes the decoder has already defined.
class ShrinkEncoder {
 public:
  // Greedy matching: w is the code of the longest known string ending here, and is emitted when no
  // code extends it. For "aaaa" the codes are 97, 97, 257: the second 97 defines 257 as "aa",
  // which then covers the last two bytes. Nothing is reset at the start, so an encoder serves for
  // one input.
  Bytes Encode(const Bytes& input) {
    for (int c = 257; c < 8192; ++c) freeList_[c - 257] = static_cast<int16_t>(c);
    std::fill(std::begin(parent_), std::end(parent_), -1);
    dict_.assign(8192 * 256, -1);
    if (input.empty()) return out_;
    int w = input[0];
    for (size_t i = 1; i < input.size(); ++i) {
      const int found = dict_[static_cast<size_t>(w) * 256 + input[i]];
      if (found >= 0) {
        w = found;
      } else {
        Emit(w);
        w = input[i];
      }
    }
    Emit(w);
    // The last byte is padded with zero bits: three 9-bit codes make 27 bits, hence 4 bytes.
    if (bits_ > 0) out_.push_back(static_cast<uint8_t>(acc_));
    return out_;
  }

 private:
  // Packs codes from the lowest bit up. At most 7 bits wait between calls, so even a 13-bit code
  // fits easily in acc_.
  void Put(uint32_t code) {
    acc_ |= static_cast<uint64_t>(code) << bits_;
    bits_ += width_;
    while (bits_ >= 8) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  int FirstByte(int code) const {
    while (code > 256) code = parent_[code];
    return code;
  }
  void Emit(int code) {
    // Both codes of the pair go out at the old width, before the code that needs the wider one. At
    // width 9, code 512 first sends 256 and 1 in 9 bits each, then goes out in 10.
    while (code >= (1 << width_)) {
      Put(256);
      Put(1);
      ++width_;
    }
    Put(static_cast<uint32_t>(code));
    // The first code defines nothing, since a new string is the previous code's string plus the
    // first byte of the current one.
    if (prev_ >= 0 && nextFree_ < 8192) {
      // What the decoder adds on reading this code.
      const int fresh = freeList_[nextFree_ - 257];
      ++nextFree_;
      const int first = code > 256 ? FirstByte(code) : code;
      parent_[fresh] = static_cast<int16_t>(prev_);
      suffix_[fresh] = static_cast<uint8_t>(first);
      ++children_[prev_];
      // A node below a freed code is still recorded, to keep numbering and child counts in step
      // with the decoder, but stays out of dict_ so that Encode can never choose it.
      if (prevUsable_)
        dict_[static_cast<size_t>(prev_) * 256 + first] = static_cast<int16_t>(fresh);
    }
    // Both are set before Clear, which compares prev_ with the codes it frees and may turn
    // prevUsable_ off again.
    prev_ = code;
    prevUsable_ = true;
    if (nextFree_ == 8192) Clear();
  }
  void Clear() {
    Put(256);
    Put(2);
    // The childless codes are gathered before any is freed. A parent that loses its last child in
    // this pass therefore stays until a later clearing.
    std::vector<int> freed;
    for (int c = 257; c < 8192; ++c)
      if (children_[c] == 0) freed.push_back(c);
    nextFree_ = 8192;
    // Freed from the highest down, so the lowest is handed out first: with 300 and 400 free, 400
    // goes in the last slot, 300 before it, and nextFree_ ends at 8190.
    for (auto it = freed.rbegin(); it != freed.rend(); ++it) {
      const int c = *it;
      if (parent_[c] >= 0) {
        --children_[parent_[c]];
        int16_t& entry = dict_[static_cast<size_t>(parent_[c]) * 256 + suffix_[c]];
        // Two codes can spell the same string, the later one replacing the earlier in dict_, so
        // the entry is erased only if it still names this code.
        if (entry == c) entry = -1;
      }
      parent_[c] = -1;
      suffix_[c] = 0;
      --nextFree_;
      freeList_[nextFree_ - 257] = static_cast<int16_t>(c);
      if (c == prev_) prevUsable_ = false;  // the decoder's next node hangs on a freed code
    }
  }

  Bytes out_;
  uint64_t acc_ = 0;
  int bits_ = 0;
  int width_ = 9;
  // The code each string extends, or -1 when unassigned; literals 0 to 255 end the chain.
  int16_t parent_[8192];
  uint8_t suffix_[8192] = {};
  // How many codes extend this one, literals included; zero makes a code from 257 up eligible for
  // clearing.
  int children_[8192] = {};
  int16_t freeList_[8192];
  // Position in freeList_, plus 257, of the next code to hand out; 8192 means none is left.
  int nextFree_ = 257;
  // Indexed by code * 256 + next byte; holds the code of the extended string, or -1.
  std::vector<int16_t> dict_;
  int prev_ = -1;
  bool prevUsable_ = true;
};

struct ShrunkFile {
  std::string name;
  Bytes data;  // shrunk
  uint32_t crc;
  uint32_t size;
};

int WriteShrunkZip(const std::vector<ShrunkFile>& files, const std::string& outPath) {
  Bytes zip;
  // Writes either kind of header, as their middle fields agree; the central form adds a leading
  // version and, before the name, the fields that end with the local header's offset.
  auto header = [&](const ShrunkFile& f, bool central, uint32_t offset) {
    PutLe(zip, central ? 0x02014b50 : 0x04034b50, 4);
    if (central) PutLe(zip, 10, 2);
    PutLe(zip, 10, 2);  // version needed
    PutLe(zip, 0, 2);   // flags
    PutLe(zip, 1, 2);   // method
    // A constant time and date, so the same input gives the same archive bytes.
    PutLe(zip, 0x52A32060, 4);
    PutLe(zip, f.crc, 4);
    PutLe(zip, static_cast<uint32_t>(f.data.size()), 4);
    PutLe(zip, f.size, 4);
    PutLe(zip, static_cast<uint32_t>(f.name.size()), 2);
    PutLe(zip, 0, 2);
    if (central) {
      PutLe(zip, 0, 2);
      PutLe(zip, 0, 2);
      PutLe(zip, 0, 2);
      PutLe(zip, 0, 4);
      PutLe(zip, offset, 4);
    }
    zip.insert(zip.end(), f.name.begin(), f.name.end());
  };
  std::vector<uint32_t> offsets;
  for (const ShrunkFile& f : files) {
    // Taken before the header is appended, as the central record must point at the header and not
    // at the data.
    offsets.push_back(static_cast<uint32_t>(zip.size()));
    header(f, false, 0);
    zip.insert(zip.end(), f.data.begin(), f.data.end());
  }
  const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
  for (size_t i = 0; i < files.size(); ++i) header(files[i], true, offsets[i]);
  const uint32_t centralSize = static_cast<uint32_t>(zip.size()) - centralOffset;
  PutLe(zip, 0x06054b50, 4);
  PutLe(zip, 0, 4);
  PutLe(zip, static_cast<uint32_t>(files.size()), 2);
  PutLe(zip, static_cast<uint32_t>(files.size()), 2);
  PutLe(zip, centralSize, 4);
  PutLe(zip, centralOffset, 4);
  PutLe(zip, 0, 2);
  std::ofstream(outPath, std::ios::binary)
      .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
  return 0;
}

ShrunkFile Shrink(const std::string& name, const std::string& path) {
  const Bytes input = ReadAll(path);
  return {name, ShrinkEncoder().Encode(input),
          static_cast<uint32_t>(crc32(0, input.data(), static_cast<uInt>(input.size()))),
          static_cast<uint32_t>(input.size())};
}

int WriteShrunkZip(const std::string& inPath, const std::string& outPath) {
  const ShrunkFile file = Shrink("data.bin", inPath);
  std::printf("%u bytes shrunk to %zu\n", file.size, file.data.size());
  return WriteShrunkZip({file}, outPath);
}

int WriteShrunkFiles(const std::string& outPath, int copies, char** paths, int count) {
  std::vector<ShrunkFile> once;
  // Each input is shrunk once and its result copied, so more copies cost memory but no more
  // encoding.
  for (int i = 0; i < count; ++i) once.push_back(Shrink(paths[i], paths[i]));
  std::vector<ShrunkFile> files;
  for (int k = 0; k < copies; ++k)
    for (const ShrunkFile& f : once) {
      files.push_back(f);
      // The prefix keeps names distinct between copies: two copies of x and y become c0/x, c0/y,
      // c1/x, c1/y.
      files.back().name = "c" + std::to_string(k) + "/" + f.name;
    }
  std::printf("%zu shrunk entries\n", files.size());
  return WriteShrunkZip(files, outPath);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "decode") == 0) return Decode(argv[2], std::atoi(argv[3]));
  if (argc == 4 && std::strcmp(argv[1], "shrink") == 0) return WriteShrunkZip(argv[2], argv[3]);
  // Inputs begin at argv[4]: "shrink-many o.zip 3 x y" has argc 6, hence 2 inputs.
  if (argc >= 5 && std::strcmp(argv[1], "shrink-many") == 0)
    return WriteShrunkFiles(argv[2], std::atoi(argv[3]), argv + 4, argc - 4);
  std::fprintf(stderr,
               "usage: %s decode ARCHIVE REPEAT | shrink INPUT OUTPUT.zip"
               " | shrink-many OUTPUT.zip COPIES INPUT...\n",
               argv[0]);
  return 2;
}
