#include "archive/streams/stream32.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "platform/ui_hooks.h"

namespace velmaret {

void TStream32::SetSize(int64_t) {}

int64_t TStream32::Size() {
  int64_t here = Seek(0, soFromCurrent);
  int64_t end = Seek(0, soFromEnd);
  Seek(here, soFromBeginning);
  return end;
}

void TStream32::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream32::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream32::CopyFromStream(TStream32& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // A negative count (or a source whose size cannot be taken) leaves nothing to copy.
  if (count <= 0) return 0;
  constexpr int64_t kChunk = 131072;
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min(count, kChunk)));
  int64_t copied = 0;
  while (copied < count) {
    ProcessMessages();
    if (CancelFlag && *CancelFlag) break;
    int64_t n = std::min(count - copied, kChunk);
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    copied += n;
  }
  return copied;
}

int64_t ReadAt(TStream32& stream, int64_t pos, void* buffer, int64_t count) {
  if (pos < 0 || count <= 0 || stream.Seek(pos, soFromBeginning) != pos) return 0;
  int64_t n = stream.Read(buffer, count);
  return n < 0 ? 0 : n;
}

THandleStream32::THandleStream32(int handle) : handle_(handle) {
  // A handle that cannot seek (or none) starts at 0.
  position_ = std::max<int64_t>(FileSeek(handle_, 0, soFromCurrent), 0);
}

THandleStream32::THandleStream32(int handle, int64_t position, int64_t knownSize)
    : handle_(handle), position_(position), knownSize_(knownSize) {}

const TReadBlock* THandleStream32::BlockAt(int64_t pos) {
  // Reads mostly go on in the block the last one was served from.
  if (lastBlock_ < blocks_.size() && blocks_[lastBlock_].Holds(pos)) return &blocks_[lastBlock_];
  for (size_t i = 0; i < blocks_.size(); ++i) {
    if (!blocks_[i].Holds(pos)) continue;
    lastBlock_ = i;
    return &blocks_[i];
  }
  return nullptr;
}

int64_t THandleStream32::ReadFromHandle(void* buffer, int64_t count) {
  if (count <= 0 || (handle_ < 0 && !HasFile())) return 0;
  if (knownSize_ >= 0) count = std::min(count, std::max<int64_t>(knownSize_ - position_, 0));
  auto* out = static_cast<uint8_t*>(buffer);
  // A small read within one block, the common case, is one copy.
  if (lastBlock_ < blocks_.size()) {
    const TReadBlock& block = blocks_[lastBlock_];
    if (position_ >= block.start && position_ + count <= block.End()) {
      std::memcpy(out, block.bytes.get() + (position_ - block.start), static_cast<size_t>(count));
      position_ += count;
      return count;
    }
  }
  const int64_t done = ReadFromBlocks(out, count);
  const int64_t rest = count - done;
  if (rest == 0) return done;
  if (handle_ < 0) OpenLate();
  if (handle_ < 0) return done;
  // A large read (a directory window's, say) goes straight to the caller's buffer, also when it
  // began in a block.
  if (count >= kReadAhead) {
    const int64_t n = FileRead(handle_, out + done, rest, position_);
    position_ += n;
    return done + n;
  }
  return done + ReadIntoNewBlock(out + done, rest);
}

int64_t THandleStream32::ReadFromBlocks(uint8_t* out, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const TReadBlock* block = BlockAt(position_);
    if (!block) break;
    const int64_t n = std::min(count - done, block->End() - position_);
    std::memcpy(out + done, block->bytes.get() + (position_ - block->start),
                static_cast<size_t>(n));
    done += n;
    position_ += n;
  }
  return done;
}

int64_t THandleStream32::ReadIntoNewBlock(uint8_t* out, int64_t count) {
  // A new block: in the place of the one that ends here when reading goes on from it (so reading
  // straight through uses one buffer), else of the oldest when there are enough.
  TReadBlock block;
  auto reused = std::find_if(blocks_.begin(), blocks_.end(),
                             [this](const TReadBlock& b) { return b.End() == position_; });
  if (reused == blocks_.end() && blocks_.size() == kMaxBlocks) reused = blocks_.begin();
  if (reused != blocks_.end()) {
    block = std::move(*reused);
    blocks_.erase(reused);
  }
  // Reads announced with ExpectRead take what was announced. Otherwise the rest of a file whose
  // size is known is read as one block when it is at most twice a block: a small archive is read
  // whole, with one read. A larger one is first looked at in its first 32 KiB, as its end is in
  // its last: what detection and the directory need, with the few entries of a JAR's manifest
  // read on their own.
  int64_t want = kReadAhead;
  if (expectedEnd_ > position_) {
    want = std::max(expectedEnd_ - position_, count);
  } else if (knownSize_ >= 0) {
    if (position_ == 0 && knownSize_ > 2 * kHead)
      want = kHead;
    else if (knownSize_ - position_ <= 2 * kReadAhead)
      want = knownSize_ - position_;
  }
  if (knownSize_ >= 0) want = std::min(want, std::max<int64_t>(knownSize_ - position_, 0));
  if (block.capacity < want) {
    block.bytes = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(want));
    block.capacity = want;
  }
  block.start = position_;
  block.size = FileRead(handle_, block.bytes.get(), want, position_);
  const int64_t n = std::min(count, block.size);
  std::memcpy(out, block.bytes.get(), static_cast<size_t>(n));
  position_ += n;
  if (block.size > 0) blocks_.push_back(std::move(block));
  return n;
}

std::vector<TReadBlock> THandleStream32::TakeReadBlocks() { return std::move(blocks_); }

void THandleStream32::AdoptReadBlocks(std::vector<TReadBlock> blocks) {
  blocks_ = std::move(blocks);
  if (blocks_.size() > kMaxBlocks) blocks_.erase(blocks_.begin(), blocks_.end() - kMaxBlocks);
}

int64_t THandleStream32::Read(void* buffer, int64_t count) {
  int64_t n = ReadFromHandle(buffer, count);
  if (n > 0 && OnStreamRead) {
    if (RemainingCounter) *RemainingCounter -= count;
    OnStreamRead(*this);
  }
  return n;
}

int64_t THandleStream32::Write(const void* buffer, int64_t count) {
  if (handle_ < 0 || count <= 0) return 0;
  blocks_.clear();
  knownSize_ = -1;
  errno = 0;
  int64_t n = FileWrite(handle_, buffer, count, position_);
  lastWriteError_ = n < count ? (errno ? errno : EIO) : 0;
  position_ += n;
  return n;
}

int64_t THandleStream32::Seek(int64_t offset, int origin) {
  if (handle_ < 0 && !HasFile()) return -1;
  int64_t base = 0;
  if (origin == soFromCurrent) {
    base = position_;
  } else if (origin == soFromEnd) {
    base = knownSize_ >= 0 ? knownSize_ : FileSize(handle_);
    if (base < 0) return -1;
  } else if (origin != soFromBeginning) {
    return -1;
  }
  // Overflow of base + offset is treated like any other position that cannot be set.
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
  position_ = target;
  return position_;
}

void THandleStream32::SetSize(int64_t size) {
  blocks_.clear();
  knownSize_ = -1;
  if (!FileTruncate(handle_, size)) throw EStreamError("Stream size cannot be set");
  Seek(size, soFromBeginning);
}

TFileStream32::TOpened TFileStream32::Open(const std::string& fileName, uint32_t mode) {
  TOpened opened;
  opened.handle = FileOpen(fileName, mode, &opened.identity);
  opened.error = opened.handle < 0 ? LastError() : 0;
  opened.readOnlyFile = opened.handle >= 0 && opened.identity.regular &&
                        (mode & 0xFFFF) != fmCreate && (mode & 3) == fmOpenRead;
  return opened;
}

TFileStream32::TFileStream32(const std::string& fileName, uint32_t mode)
    : TFileStream32(Open(fileName, mode)) {}

// A file just opened stands at its start.
TFileStream32::TFileStream32(const TOpened& opened)
    : THandleStream32(opened.handle, 0, opened.readOnlyFile ? opened.identity.size : -1),
      openError_(opened.error),
      identity_(opened.identity),
      openPutOff_(opened.putOff) {}

bool TFileStream32::StillTheSame(const std::string& fileName, uint32_t mode,
                                 const TFileIdentity& known) {
  TFileIdentity now;
  return known.regular && (mode & 0xFFFF) != fmCreate && (mode & 3) == fmOpenRead &&
         GetFileIdentity(fileName, now) && now == known;
}

TFileStream32::TFileStream32(const std::string& fileName, uint32_t mode, const TFileIdentity& known,
                             std::vector<TReadBlock> blocks, bool current)
    : TFileStream32(
          (current && known.regular && (mode & 0xFFFF) != fmCreate && (mode & 3) == fmOpenRead) ||
                  StillTheSame(fileName, mode, known)
              ? TOpened{-1, 0, known, true, true}
              : Open(fileName, mode)) {
  if (openPutOff_) {
    fileName_ = fileName;
    mode_ = mode;
  }
  if (openPutOff_ || (identity_.regular && identity_ == known)) AdoptReadBlocks(std::move(blocks));
}

void TFileStream32::OpenLate() {
  if (!openPutOff_) return;
  openPutOff_ = false;
  TOpened opened = Open(fileName_, mode_);
  fileName_.clear();
  if (opened.handle < 0) return;
  // Bytes of another file must not follow those of the blocks.
  if (opened.identity != identity_) {
    FileClose(opened.handle);
    return;
  }
  handle_ = opened.handle;
}

TFileStream32::~TFileStream32() {
  if (handle_ >= 0) FileClose(handle_);
  handle_ = -1;
}

TTempFileStream::TTempFileStream(int64_t& runRemaining, uint32_t mode, const std::string& path)
    : TFileStream32(path, mode), runRemaining_(runRemaining), mode_(mode), path_(path) {}

int64_t TTempFileStream::Read(void* buffer, int64_t count) {
  int64_t n = ReadFromHandle(buffer, count);
  if (OnStreamRead && runRemaining_ > 0) {
    runRemaining_ -= count;
    OnStreamRead(*this);
  }
  return n;
}

int64_t TMemoryStream32::Read(void* buffer, int64_t count) {
  int64_t size = static_cast<int64_t>(bytes_.size());
  if (count <= 0 || position_ >= size) return 0;
  int64_t n = std::min(count, size - position_);
  std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream32::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (position_ + count > static_cast<int64_t>(bytes_.size()))
    bytes_.resize(static_cast<size_t>(position_ + count));
  std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(count));
  position_ += count;
  return count;
}

int64_t TMemoryStream32::Seek(int64_t offset, int origin) {
  int64_t base = origin == soFromCurrent ? position_
                 : origin == soFromEnd   ? static_cast<int64_t>(bytes_.size())
                                         : 0;
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
  position_ = target;
  return position_;
}

}  // namespace velmaret
