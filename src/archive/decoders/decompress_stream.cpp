#include "archive/decoders/decompress_stream.h"

#include <algorithm>

namespace velmaret {

TDecompressStream::TDecompressStream(TStream32& source, uint8_t encryptionKind, int windowBits,
                                     TInflater* inflater)
    : source_(&source),
      sourcePosition_(source.Position()),
      own_(inflater ? nullptr : new TInflater),
      inflater_(inflater ? *inflater : *own_),
      stream_(inflater_.Stream()),
      encryptionKind_(encryptionKind) {
  initStatus_ = TDecompressStream::InitInflater(windowBits);
  initialised_ = initStatus_ == Z_OK;
}

TDecompressStream::~TDecompressStream() {
  // Give back what was read but not consumed, counted from where the last read ended (the
  // source may have been moved since, also when nothing is left to give back).
  const int64_t end = sourcePosition_ - static_cast<int64_t>(stream_.avail_in);
  if (source_->Position() != end) source_->Seek(end, soFromBeginning);
  TDecompressStream::EndInflater();
}

int TDecompressStream::InitInflater(int windowBits) { return inflater_.Start(windowBits); }

int TDecompressStream::ResetInflater() {
  if (!initialised_) return initStatus_;
  endReached_ = false;
  return inflateReset(&stream_);
}

int TDecompressStream::EndInflater() {
  if (!initialised_) return Z_OK;
  initialised_ = false;
  // An inflater of the caller's is kept for its next stream; one of the stream's own ends here.
  if (own_) own_->End();
  return Z_OK;
}

int64_t TDecompressStream::ReadChunk(uint8_t* buffer, int64_t inSize, int64_t count) {
  lastProduced_ = 0;
  lastCallProduced_ = 0;
  if (!initialised_) return initStatus_ != Z_OK ? initStatus_ : Z_STREAM_ERROR;
  // After the end the inflater only answers stream end: read nothing more.
  if (count <= 0 || endReached_) return 0;
  const auto want = static_cast<uInt>(std::min<int64_t>(count, 0x40000000));
  stream_.next_out = buffer;
  stream_.avail_out = want;
  if (source_->Position() != sourcePosition_) source_->Seek(sourcePosition_, soFromBeginning);
  const int64_t piece = std::clamp<int64_t>(inSize, 0, kInputBufferSize);
  int status = Z_OK;
  while (stream_.avail_out > 0) {
    if (stream_.avail_in == 0) {
      int64_t size = std::min(piece, inputLimit_ - bytesRead_);
      int64_t n = size > 0 ? source_->Read(inflater_.Input(), size) : 0;
      if (n < 0) n = 0;
      bytesRead_ += n;
      stream_.next_in = inflater_.Input();
      stream_.avail_in = static_cast<uInt>(n);
      sourcePosition_ = source_->Position();
    }
    const uInt outBefore = stream_.avail_out;
    status = inflate(&stream_, Z_NO_FLUSH);
    lastCallProduced_ = static_cast<int64_t>(outBefore - stream_.avail_out);
    if (status == Z_STREAM_END) {
      endReached_ = true;
      break;
    }
    if (status < 0) break;
  }
  lastProduced_ = static_cast<int64_t>(want - stream_.avail_out);
  if (status < 0 && status != Z_STREAM_END) return status;
  return lastProduced_;
}

int64_t TDecompressStream::Read(void* buffer, int64_t count) {
  int64_t n = ReadChunk(static_cast<uint8_t*>(buffer), 32768, count);
  return n > 0 ? n : 0;
}

int64_t TDecompressStream::Seek(int64_t offset, int origin) {
  if (offset == 0 && origin == soFromCurrent) return static_cast<int64_t>(stream_.total_out);
  return -1;
}

}  // namespace velmaret
