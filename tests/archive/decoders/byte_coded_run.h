#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/decoders/byte_coded_entry.h"
#include "archive/error_codes.h"
#include "support/fake_decode_host.h"
#include "support/test_support.h"

namespace velmaret::test {

// One entry decoded through DecodeByteCodedEntry into memory; set up host and sink first.
struct DecodeRun {
  FakeDecodeHost host;
  LimitedStream32 sink;
  std::vector<std::string> shown;  // messages handed to showRaised
  Bytes output;

  // Decodes; an E_RAISE of the last flush is kept in finalRaise.
  const Bytes& Run(uint32_t method, const Bytes& compressed, uint64_t size) {
    TEntryInfo entry;
    entry.Method = method;
    entry.CompressedSize = compressed.size();
    entry.UncompressedSize = size;
    host.BeginEntry(entry);
    TMemoryStream32 archive(compressed);
    TStream32* out = &sink;
    try {
      DecodeByteCodedEntry(
          host, archive, out, entry, [this](const std::string& m) { shown.push_back(m); },
          unshrink);
    } catch (const E_RAISE& e) {
      finalRaise = e.Message();
    }
    output = sink.Bytes();
    return output;
  }
  std::string finalRaise;
  TUnshrinkDecoder* unshrink = nullptr;  // the tables of a run, or null: tables of the entry's own
};

}  // namespace velmaret::test
