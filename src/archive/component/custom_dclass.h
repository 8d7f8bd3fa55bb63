#pragma once

#include <cstdint>
#include <string>

#include "archive/component/zip_common.h"
#include "archive/streams/entry_output.h"

namespace velmaret {

// Adds the extraction run (Extract), the processor choice, the folder options and the
// entry-selection and output-file operations shared by the archive formats.
class TCustomDClass : public TZipCommon {
 public:
  explicit TCustomDClass(TComponent* owner);

  // Extracts the selected entries into ExtractDir; returns the number of files extracted.
  // Never raises: failures go to OnError and end the run early.
  int32_t Extract();

  TCpuType CpuType() const { return cpuType_; }
  void SetCpuType(TCpuType value) { cpuType_ = value; }
  bool RecurseDirs() const { return recurseDirs_; }
  void SetRecurseDirs(bool value) { recurseDirs_ = value; }
  bool CreateStoredDirs() const { return createStoredDirs_; }
  void SetCreateStoredDirs(bool value) { createStoredDirs_ = value; }
  bool RestoreFileAttr() const { return restoreFileAttr_; }
  void SetRestoreFileAttr(bool value) { restoreFileAttr_ = value; }
  // Where the entries go: null (the initial value) writes files below ExtractDir; an output of
  // the caller's own takes every entry's bytes instead. The caller keeps ownership.
  TEntryOutput* EntryOutput() const { return entryOutput_; }
  void SetEntryOutput(TEntryOutput* value) { entryOutput_ = value; }

  TOnExcludeFile OnExcludeFile;

 protected:
  // The format's work on the open archive stream (null for the kinds that are not opened).
  virtual void ProcessArchive(TStream32* stream);
  // Compares an entry's computed CRC with the stored one.
  virtual bool CrcMatches(uint32_t expected, uint32_t computed) const;
  // Tests a password against an entry's encryption header; no decryption here.
  virtual bool TestEncryptionHeader(TStream32& stream);

  TCpuType cpuType_ = TCpuType::cptAuto;
  bool recurseDirs_ = true;
  bool createStoredDirs_ = false;
  bool restoreFileAttr_ = true;
  TEntryOutput* entryOutput_ = nullptr;

 private:
  // Opens the archive for a run; false when the run cannot start.
  bool OpenArchive(std::unique_ptr<TFileStream32>& stream);
  void Run(TStream32* stream);
};

}  // namespace velmaret
