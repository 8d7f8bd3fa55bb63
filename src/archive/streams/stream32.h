#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/exception.h"
#include "platform/file_system.h"

namespace velmaret {

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

constexpr int soFromBeginning = 0;
constexpr int soFromCurrent = 1;
constexpr int soFromEnd = 2;

// Base of the reader's streams: 64-bit positions; failures are told by value, never by exception
// (except the read-exactly and write-exactly helpers, which raise the stream errors).
//
// Seek32 and SetSize32 are the 32-bit forms that the stream interface names beside the 64-bit
// ones; every caller here uses the 64-bit forms.
class TStream32 {
 public:
  virtual ~TStream32() = default;

  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position (origin soFromBeginning, soFromCurrent or soFromEnd) and returns the new
  // position, or -1 when the position cannot be set (it then stays where it was).
  virtual int64_t Seek(int64_t offset, int origin) = 0;
  int32_t Seek32(int32_t offset, int origin) { return static_cast<int32_t>(Seek(offset, origin)); }
  virtual void SetSize(int64_t size);
  void SetSize32(int32_t size) { SetSize(static_cast<int64_t>(size)); }
  virtual int64_t CopyFromStream(TStream32& source, int64_t count);
  // errno of the last failed write (0 when the last write succeeded or the stream cannot tell).
  virtual int LastWriteError() const { return 0; }

  int64_t Size();
  int64_t Position() { return Seek(0, soFromCurrent); }
  void SetPosition(int64_t position) { Seek(position, soFromBeginning); }
  void ReadBuffer(void* buffer, int64_t count);         // raises EReadError when short
  void WriteBuffer(const void* buffer, int64_t count);  // raises EWriteError when short

  bool* CancelFlag = nullptr;
  int64_t* RemainingCounter = nullptr;
  std::function<void(TStream32&)> OnStreamRead;
};

// Reads up to count bytes at pos. A position that cannot be reached reads nothing, so a failed
// seek shows as a short read and never as a read somewhere else.
int64_t ReadAt(TStream32& stream, int64_t pos, void* buffer, int64_t count);

// Bytes of a file that a stream read, from start on.
struct TReadBlock {
  int64_t start = 0;
  int64_t size = 0;                  // how many bytes it holds
  int64_t capacity = 0;              // how many the buffer has room for
  std::unique_ptr<uint8_t[]> bytes;  // uninitialised beyond size: a read fills it
  int64_t End() const { return start + size; }
  bool Holds(int64_t pos) const { return pos >= start && pos < End(); }
};

// The reader's block of file bytes, 64 KiB: a handle stream reads ahead in blocks of this size,
// and the directory window reads the directory in blocks of it, which the handle stream then
// reads straight into the window.
constexpr int64_t kFileBlockSize = 65536;

// A stream over a file descriptor. Small reads are served from read-ahead blocks of 64 KiB (the
// last four read; the rest of a file of known size, when it is at most 128 KiB, as one block, but
// only the first 32 KiB of a file larger than 64 KiB when reading starts at its beginning), so
// walking many small records, or going back to the start of a file after its end, costs one
// system call per block, not one per record. The stream starts at the handle's current offset;
// from then on it reads and writes at its own position, so the handle's offset is left where it
// was.
class THandleStream32 : public TStream32 {
 public:
  explicit THandleStream32(int handle);
  // A copy would share the handle and, for the streams that own theirs, close it twice.
  THandleStream32(const THandleStream32&) = delete;
  THandleStream32& operator=(const THandleStream32&) = delete;

  // The file descriptor (-1 when there is none). A file stream whose open was put off opens the
  // file now.
  int Handle() {
    if (handle_ < 0) OpenLate();
    return handle_;
  }
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  void SetSize(int64_t size) override;
  int LastWriteError() const override { return lastWriteError_; }

  // Reads of this many bytes or more go straight to the caller's buffer.
  static constexpr int64_t kReadAhead = kFileBlockSize;

  // Hands out the blocks read so far, and takes over those of another stream over the same file
  // unchanged, so that what one stream read the next need not read again.
  std::vector<TReadBlock> TakeReadBlocks();
  void AdoptReadBlocks(std::vector<TReadBlock> blocks);
  // Reads of the handle from position on, up to position + count, take what is left of that span
  // and no more (the caller knows it needs just those bytes), instead of a read-ahead block.
  void ExpectRead(int64_t position, int64_t count) { expectedEnd_ = position + count; }

 protected:
  // A handle known to stand at position; knownSize is the file's size when the stream treats the
  // file as it was when opened (-1: the size is asked for whenever it is needed).
  THandleStream32(int handle, int64_t position, int64_t knownSize);
  int64_t ReadFromHandle(void* buffer, int64_t count);
  // Whether there is a file to read, with or without a handle yet.
  virtual bool HasFile() const { return handle_ >= 0; }
  // Called when the stream needs a handle and has none: a stream whose open was put off opens
  // its file now (see TFileStream32). handle_ stays -1 when there is none to be had.
  virtual void OpenLate() {}
  int handle_;
  int64_t position_ = 0;
  int lastWriteError_ = 0;

 private:
  static constexpr int64_t kHead = 32768;
  static constexpr size_t kMaxBlocks = 4;
  const TReadBlock* BlockAt(int64_t pos);
  // The parts of ReadFromHandle: the bytes from position_ on that the blocks hold, then a read
  // of the file into a new block. Both move position_ by what they copy to out.
  int64_t ReadFromBlocks(uint8_t* out, int64_t count);
  int64_t ReadIntoNewBlock(uint8_t* out, int64_t count);
  std::vector<TReadBlock> blocks_;  // oldest first
  int64_t expectedEnd_ = 0;         // see ExpectRead
  size_t lastBlock_ = 0;            // the block the last read was served from, when still there
  int64_t knownSize_ = -1;
};

// A handle stream that opens or creates a file by name (see the open modes of file_system.h) and
// closes it when freed. A failed open leaves Handle() at -1; nothing is raised. A regular file
// opened for reading only is read as it was when opened: its size is the one it had then, and
// nothing is read beyond it.
class TFileStream32 : public THandleStream32 {
 public:
  TFileStream32(const std::string& fileName, uint32_t mode);
  // The same over a regular file read before, whose identity then was known and of which blocks
  // were read. When the file named is still that file (one look at it by name), the stream
  // starts with the blocks and opens the file only when a read needs bytes they do not hold, or
  // when its handle is asked for; if the file found then is another, nothing more is read from
  // it. Otherwise the file is opened at once, and the blocks are used only when it is the same.
  // current says that the caller read the file a moment ago and takes it as it was: the look by
  // name is left out (the check on opening stays).
  TFileStream32(const std::string& fileName, uint32_t mode, const TFileIdentity& known,
                std::vector<TReadBlock> blocks, bool current = false);
  ~TFileStream32() override;
  // Whether the file is open or can be read as described above.
  bool Opened() const { return HasFile(); }
  // errno of the failed open, 0 when it succeeded.
  int OpenError() const { return openError_; }
  // The opened file's identity (its size -1 when the open failed).
  const TFileIdentity& Identity() const { return identity_; }

 protected:
  bool HasFile() const override { return handle_ >= 0 || openPutOff_; }
  void OpenLate() override;

 private:
  struct TOpened {
    int handle = -1;
    int error = 0;
    TFileIdentity identity;
    bool readOnlyFile = false;
    bool putOff = false;  // not opened: still the file read before
  };
  static TOpened Open(const std::string& fileName, uint32_t mode);
  // Whether the file can be left unopened: read only, and still the file that known describes.
  static bool StillTheSame(const std::string& fileName, uint32_t mode, const TFileIdentity& known);
  explicit TFileStream32(const TOpened& opened);
  int openError_ = 0;
  TFileIdentity identity_;
  bool openPutOff_ = false;  // not opened yet: the blocks serve until a read needs the file
  std::string fileName_;     // kept only while the open is put off
  uint32_t mode_ = 0;
};

// A file stream that lowers a run's count of bytes still to read and notifies after every read
// while that count is above 0. The interface names it for the further volumes of a split archive;
// nothing here opens one (see TZipCommon).
class TTempFileStream : public TFileStream32 {
 public:
  TTempFileStream(int64_t& runRemaining, uint32_t mode, const std::string& path);
  int64_t Read(void* buffer, int64_t count) override;
  const std::string& Path() const { return path_; }
  uint32_t Mode() const { return mode_; }

 private:
  int64_t& runRemaining_;
  uint32_t mode_;
  std::string path_;
};

// A stream over bytes held in memory (tests and small helpers).
class TMemoryStream32 : public TStream32 {
 public:
  TMemoryStream32() = default;
  explicit TMemoryStream32(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  void SetSize(int64_t size) override { bytes_.resize(static_cast<size_t>(size)); }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
};

}  // namespace velmaret
