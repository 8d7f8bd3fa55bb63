#pragma once

#include <functional>
#include <string>

#include "archive/decoders/decode_host.h"

namespace velmaret {

class TUnshrinkDecoder;

// Decodes one shrunk (method 1) or reduced (methods 2 to 5) entry: resets the byte layer, runs
// the method's decoder with tables of its own, and hands the message of an E_RAISE raised while
// decoding to showRaised; then writes what is left in the output buffer, whatever happened. An
// E_RAISE of that last write is not shown: it leaves this function. When the tables cannot be
// allocated the decoder is not run. Other methods write nothing. Shrunk entries are decoded on
// unshrink when one is given (kept by the caller for the entries of a run), else on tables made
// for the entry.
void DecodeByteCodedEntry(TDecodeHost& host, TStream32& archive, TStream32*& out,
                          const TEntryInfo& entry,
                          const std::function<void(const std::string&)>& showRaised,
                          TUnshrinkDecoder* unshrink = nullptr);

}  // namespace velmaret
