#pragma once

#include <zlib.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "archive/decoders/inflater.h"
#include "archive/streams/stream32.h"

namespace velmaret {

// Inflates deflate data read straight from the archive stream. The source is not owned; between
// chunks other code may move it, so each chunk first puts it back where the last read left it.
// When freed, the source is left just after the last compressed byte the inflater consumed.
//
// The interface names two members that nothing here uses: the entry's encryption kind, which
// would select how the input is deciphered (no entry is, see TZipCommon), and ResetInflater
// (every entry gets a stream of its own).
class TDecompressStream : public TStream32 {
 public:
  static constexpr int64_t kInputBufferSize = TInflater::kInputBufferSize;

  // windowBits < 0 selects raw deflate data with a window of 2^-windowBits bytes. A failed
  // initialisation makes every ReadChunk answer its status. encryptionKind is the entry's
  // EncryptionKind when it is enciphered, else 0. The stream runs on inflater, started afresh
  // (not owned), or on an inflater of its own.
  TDecompressStream(TStream32& source, uint8_t encryptionKind, int windowBits,
                    TInflater* inflater = nullptr);
  ~TDecompressStream() override;
  TDecompressStream(const TDecompressStream&) = delete;
  TDecompressStream& operator=(const TDecompressStream&) = delete;

  // Fills up to count bytes of buffer, reading the source in pieces of inSize bytes whenever the
  // input runs dry. Returns the bytes produced (fewer than count when the stream ended), or a
  // negative inflater status: Z_STREAM_ERROR, Z_DATA_ERROR, Z_MEM_ERROR, or Z_BUF_ERROR when more
  // input is needed and none came.
  int64_t ReadChunk(uint8_t* buffer, int64_t inSize, int64_t count);

  // Reads decoded bytes in pieces of 32768 input bytes; 0 at the end or on a failure.
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  // Only the current position (the bytes produced so far) can be asked; anything else gives -1.
  int64_t Seek(int64_t offset, int origin) override;

  // Reads never take the source beyond this many bytes in all (the entry's compressed size), so
  // damaged data cannot draw the following records into the inflater.
  void SetInputLimit(int64_t bytes) { inputLimit_ = bytes < 0 ? 0 : bytes; }
  // Bytes read from the source so far (consumed or still waiting in the input buffer).
  int64_t BytesRead() const { return bytesRead_; }

  bool EndReached() const { return endReached_; }
  uint64_t TotalIn() const { return stream_.total_in; }
  // Bytes the last ReadChunk produced, also when it answered a failure status.
  int64_t LastChunkProduced() const { return lastProduced_; }
  // Bytes that the inflate call which ended the last ReadChunk produced itself.
  int64_t LastCallProduced() const { return lastCallProduced_; }
  uint8_t EncryptionKind() const { return encryptionKind_; }

 protected:
  virtual int ResetInflater();
  virtual int EndInflater();
  virtual int InitInflater(int windowBits);

 private:
  TStream32* source_;
  int64_t sourcePosition_;  // where the source stood after its last read
  std::unique_ptr<TInflater> own_;
  TInflater& inflater_;
  z_stream& stream_;
  uint8_t encryptionKind_;
  int initStatus_ = Z_OK;
  bool initialised_ = false;
  bool endReached_ = false;
  int64_t lastProduced_ = 0;
  int64_t lastCallProduced_ = 0;
  int64_t inputLimit_ = std::numeric_limits<int64_t>::max();
  int64_t bytesRead_ = 0;
};

}  // namespace velmaret
