#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmaret {

// A note tells what the check did not decide; it counts as neither error nor warning.
enum class TFindingSeverity { fsError, fsWarning, fsNote };

// The install statuses of MIDP 2.0 that the check's findings stand for.
constexpr int kJarSizeMismatch = 904;
constexpr int kAttributeMismatch = 905;
constexpr int kInvalidDescriptor = 906;
constexpr int kInvalidJar = 907;
constexpr int kIncompatibleProfile = 908;
constexpr int kAuthenticationFailure = 909;

// One thing the suite check found in a file of a MIDlet suite.
struct TJadFinding {
  std::string file;  // the .jad, the JAR, or "JAR!/META-INF/MANIFEST.MF" for its manifest
  int64_t line = 0;  // counted from 1; 0 when no line applies
  TFindingSeverity severity = TFindingSeverity::fsError;
  std::string message;
  std::string tag;  // short and stable: "syntax", "required", "size", ...
  int status = 0;   // the install status a device reports for it (904 to 909), 0 when none
};

// The device's text of an install status ("Invalid Descriptor" for 906); empty for others.
const char* InstallStatusText(int status);

// "FILE:LINE: error|warning|note: message (906 Invalid Descriptor) [tag]".
std::string FormatFinding(const TJadFinding& finding);

// The findings of one check, at most kMaxPerFile for each file: a hostile file could hold a
// million faulty lines. The one after the last that is kept says so, and the rest are counted
// only.
class TFindingList {
 public:
  static constexpr int kMaxPerFile = 100;

  void Error(const std::string& file, int64_t line, const std::string& tag, int status,
             const std::string& message);
  void Warning(const std::string& file, int64_t line, const std::string& tag,
               const std::string& message);
  void Note(const std::string& file, int64_t line, const std::string& tag,
            const std::string& message);
  void Add(TJadFinding finding);
  // Findings on file `from` are on file `to` instead.
  void RenameFile(const std::string& from, const std::string& to);
  // Moves another list's findings here (under this list's bound).
  void Append(TFindingList&& other);
  int Errors() const { return errors_; }
  int Warnings() const { return warnings_; }

  // The findings file by file in the order given (files not named there last), by line within a
  // file, and in the order they were found on one line.
  std::vector<TJadFinding> Sorted(const std::vector<std::string>& fileOrder) const;

 private:
  // Keeps a finding that has been counted, under the bound.
  void Keep(TJadFinding finding);

  std::vector<TJadFinding> findings_;
  std::map<std::string, int> perFile_;
  int errors_ = 0;
  int warnings_ = 0;
};

// A value as a finding quotes it: in quotes, control bytes as \xNN, cut after 60 bytes.
std::string QuoteValue(const std::string& value);

}  // namespace velmaret
