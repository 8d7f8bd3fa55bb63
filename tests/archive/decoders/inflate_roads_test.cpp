// ISA-L's road and zlib's alone give the same outcome for every deflated entry: the bytes and
// writes, the reports, the counters and the progress figures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "archive/decoders/inflate.h"
#include "archive/decoders/inflater.h"
#include "archive/decoders/isal_inflater.h"
#include "support/fake_decode_host.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::FakeDecodeHost;
using test::LimitedStream32;

// Words, so that the data deflates to a fraction of its size and keeps some literals.
Bytes Words(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes bytes;
  while (bytes.size() < size) {
    std::string word = "w" + std::to_string(rng() % 3000) + (rng() % 9 ? " " : "\n");
    bytes.insert(bytes.end(), word.begin(), word.end());
  }
  bytes.resize(size);
  return bytes;
}

struct Entry {
  std::string name;
  Bytes data;               // the entry's deflate data
  uint64_t size = 0;        // declared uncompressed size
  int64_t compressed = -1;  // declared compressed size; -1: the data's size
  uint32_t crc = 0;         // the CRC the end check expects
};

struct Output {
  int64_t capacity = -1;  // see LimitedStream32
  int error = ENOSPC;
  int cancelAtReport = -1;  // the progress report that sets the cancel flag
};

struct Outcome {
  Bytes bytes;
  std::vector<std::string> calls;  // every write, report and error, in order
  std::vector<int64_t> counters;
  int32_t extractedCount = 0;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << o.bytes.size() << " bytes, " << o.calls.size() << " calls:";
  for (const std::string& c : o.calls) os << " " << c;
  return os;
}

Outcome Decode(const Entry& e, const Output& o, bool zlibOnly, TInflater& inflater) {
  if (zlibOnly)
    setenv("VELMARET_INFLATE", "zlib", 1);
  else
    unsetenv("VELMARET_INFLATE");
  Bytes archiveBytes = test::ToBytes("local header");
  const size_t start = archiveBytes.size();
  archiveBytes.insert(archiveBytes.end(), e.data.begin(), e.data.end());
  archiveBytes.insert(archiveBytes.end(), 64, 0x50);
  TMemoryStream32 archive(archiveBytes);
  archive.SetPosition(static_cast<int64_t>(start));
  FakeDecodeHost host;
  LimitedStream32 file(o.capacity, o.error);
  TStream32* out = &file;
  Outcome outcome;
  host.onProgress = [&](FakeDecodeHost& h) {
    if (static_cast<int>(h.progress.size()) == o.cancelAtReport) h.cancel = true;
  };
  TEntryInfo entry;
  entry.Method = 8;
  entry.CompressedSize = e.compressed < 0 ? e.data.size() : static_cast<uint64_t>(e.compressed);
  entry.UncompressedSize = e.size;
  host.BeginEntry(entry, static_cast<int64_t>(e.size) + 1000);
  InflateEntry(host, archive, out, entry, -15, false, &inflater, e.crc);
  unsetenv("VELMARET_INFLATE");

  // The calls in the order they came: writes and errors between the reports they followed.
  size_t w = 0, p = 0, r = 0;
  while (w < host.writes.size() || p < host.progress.size() || r < host.errors.size()) {
    if (w < host.writes.size())
      outcome.calls.push_back("w" + std::to_string(host.writes[w].count) + "/" +
                              std::to_string(host.writes[w].result)),
          ++w;
    if (r < host.errors.size())
      outcome.calls.push_back("e" + std::to_string(host.errors[r].code)), ++r;
    if (p < host.progress.size()) {
      const auto& c = host.progress[p++];
      outcome.calls.push_back("p" + std::to_string(c.entryDone) + ":" + std::to_string(c.byFile) +
                              "," + std::to_string(c.byArchive));
    }
  }
  outcome.bytes = file.Bytes();
  const TDecodeCounters& c = host.counters;
  outcome.counters = {c.CompressedLeft, c.UncompressedLeft, c.RunRemaining,
                      static_cast<int64_t>(c.RunningCrc32), c.Damaged ? 1 : 0};
  outcome.extractedCount = host.extractedCount;
  return outcome;
}

// Whole entries as an archiver writes them, at the sizes where chunks begin and end.
std::vector<Entry> SoundEntries() {
  std::vector<Entry> entries;
  const size_t sizes[] = {1, 8192, 32768, kInflateChunk, kInflateChunk + 1, 700001};
  uint32_t seed = 1;
  for (size_t size : sizes) {
    for (int level : {0, 1, 6, 9}) {
      if (level == 0 && size > 40000) continue;
      Bytes data = Words(size, seed++);
      entries.push_back({"size " + std::to_string(size) + " level " + std::to_string(level),
                         test::DeflateRaw(data, level), size, -1, test::Crc32Of(data)});
    }
  }
  return entries;
}

// Sound entries whose records do not fit their data, and damaged data.
std::vector<Entry> DamagedEntries() {
  std::vector<Entry> entries;
  std::mt19937 rng(2027);
  for (const Entry& e : SoundEntries()) {
    auto add = [&](const std::string& what, Entry d) {
      d.name = e.name + ", " + what;
      entries.push_back(std::move(d));
    };
    Entry d = e;
    d.size = e.size - 1;
    add("declared one byte short", d);
    d = e;
    d.size = e.size + 1;
    add("declared one byte long", d);
    d = e;
    d.compressed = static_cast<int64_t>(e.data.size()) - 1;
    add("compressed size one short", d);
    d = e;
    d.crc ^= 0x100;
    add("another CRC", d);
    d = e;
    d.data.resize(d.data.size() * (rng() % 100) / 100);
    add("cut short", d);
    for (int flips = 0; flips < 6; ++flips) {
      d = e;
      const size_t at = rng() % d.data.size();
      d.data[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
      add("bit flipped at " + std::to_string(at), d);
    }
  }
  // Bytes that are no deflate data, alone and after a stored block of 9,000 bytes; and data whose
  // Huffman code leaves codes unused, which zlib refuses and ISA-L decodes.
  Bytes stored = {0x00, 0x28, 0x23, 0xd7, 0xdc};  // not the last block; 9,000 bytes
  const Bytes words = Words(9000, 99);
  stored.insert(stored.end(), words.begin(), words.end());
  for (int i = 0; i < 40; ++i) {
    Entry r;
    r.name = "random bytes " + std::to_string(i);
    if (i % 2) r.data = stored;
    const size_t n = 1 + rng() % 300;
    for (size_t k = 0; k < n; ++k) r.data.push_back(static_cast<uint8_t>(rng()));
    r.size = 8192 + rng() % 9000;
    r.crc = rng();
    entries.push_back(r);
  }
  Bytes incomplete = stored;
  incomplete.insert(incomplete.end(),
                    {0x05, 0xc1, 0x01, 0x06, 0x00, 0x40, 0x10, 0x02, 0xc0, 0x88, 0x56, 0x27,
                     0xa2, 0xff, 0x3f, 0xf6, 0x64, 0x40, 0x39, 0x1d, 0x28, 0xa7, 0x03, 0xe5,
                     0x74, 0xa0, 0x9c, 0x0e, 0x94, 0xd3, 0x81, 0x72, 0x3a, 0x50, 0x4e, 0x07,
                     0xca, 0xe9, 0xc0, 0x7b, 0xe9, 0x40, 0x39, 0x1d, 0xa8, 0xa7, 0x1f});
  entries.push_back({"incomplete code", incomplete, 9076, -1, 0x12345678});
  return entries;
}

void ExpectSameOutcomes(const std::vector<Entry>& entries, const Output& output) {
  TInflater fastInflater, zlibInflater;  // kept from entry to entry, as in a run
  for (const Entry& e : entries) {
    Outcome fast = Decode(e, output, false, fastInflater);
    Outcome zlib = Decode(e, output, true, zlibInflater);
    EXPECT_EQ(fast, zlib) << e.name;
  }
}

// The one entry whose outcome is not zlib's: data that zlib refuses (a Huffman code that leaves
// codes unused) and that ISA-L decodes to bytes with the CRC the entry records. It also shows
// that VELMARET_INFLATE=zlib leaves the entry to zlib.
TEST(InflateRoadsTest, DataZlibRefusesIsIsaLsWhenItsBytesHaveTheRecordedCrc) {
  Entry e = DamagedEntries().back();
  ASSERT_EQ(e.name, "incomplete code");
  TMemoryStream32 source(e.data);
  TInflater inflater;
  TIsalInflater& isal = inflater.Fast();
  isal.Start(source, inflater.Input(), TInflater::kInputBufferSize,
             static_cast<int64_t>(e.data.size()));
  Bytes decoded(e.size + 1);
  decoded.resize(
      static_cast<size_t>(isal.Produce(decoded.data(), static_cast<int64_t>(decoded.size()))));
  ASSERT_TRUE(isal.Finished());
  ASSERT_EQ(decoded.size(), e.size);
  e.crc = test::Crc32Of(decoded);

  const Outcome fast = Decode(e, {}, false, inflater);
  const Outcome zlib = Decode(e, {}, true, inflater);
  EXPECT_EQ(fast.bytes, decoded);
  EXPECT_EQ(fast.counters[3] ^ 0xFFFFFFFFu, e.crc);
  EXPECT_EQ(zlib.bytes, Bytes(decoded.begin(), decoded.begin() + 9000));  // the stored block
}

TEST(InflateRoadsTest, SoundEntriesComeOutAsZlibAloneGivesThem) {
  ExpectSameOutcomes(SoundEntries(), {});
}

TEST(InflateRoadsTest, DamagedEntriesComeOutAsZlibAloneGivesThem) {
  ExpectSameOutcomes(DamagedEntries(), {});
}

TEST(InflateRoadsTest, FailingOutputAndCancelGoAsWithZlibAlone) {
  std::vector<Entry> entries = SoundEntries();
  const std::vector<Entry> damaged = DamagedEntries();
  entries.insert(entries.end(), damaged.begin(), damaged.begin() + 60);
  const Output outputs[] = {
      {.capacity = 0},       {.capacity = kInflateChunk + 5}, {.capacity = 40000, .error = EIO},
      {.cancelAtReport = 1}, {.cancelAtReport = 9},
  };
  for (const Output& o : outputs) ExpectSameOutcomes(entries, o);
}

}  // namespace
}  // namespace velmaret
