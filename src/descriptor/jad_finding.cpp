/*
 * Gathers findings, bounds how many are stored for each file, and turns them into sorted lists and
 * printable lines. Error, Warning and Note go through Add, which counts by severity before Keep
 * decides what is stored, so the totals can exceed the list. Append goes to Keep directly and adds
 * the other list's totals itself. The counts in perFile_ carry the bound, so they have to follow a
 * file when it is renamed.
 */
#include "descriptor/jad_finding.h"

#include <algorithm>
#include <cstdio>

#include "descriptor/text_bytes.h"

namespace velmaret {

const char* InstallStatusText(int status) {
  switch (status) {
    case kJarSizeMismatch:
      return "JAR size mismatch";
    case kAttributeMismatch:
      return "Attribute Mismatch";
    case kInvalidDescriptor:
      return "Invalid Descriptor";
    case kInvalidJar:
      return "Invalid JAR";
    case kIncompatibleProfile:
      return "Incompatible Configuration or Profile";
    case kAuthenticationFailure:
      return "Application authentication failure";
    default:
      return "";
  }
}

std::string FormatFinding(const TJadFinding& finding) {
  std::string text = finding.file + ":" + std::to_string(finding.line) + ": " +
                     (finding.severity == TFindingSeverity::fsError     ? "error: "
                      : finding.severity == TFindingSeverity::fsWarning ? "warning: "
                                                                        : "note: ") +
                     finding.message;
  if (finding.status != 0)
    text += " (" + std::to_string(finding.status) + " " + InstallStatusText(finding.status) + ")";
  return text + " [" + finding.tag + "]";
}

void TFindingList::Error(const std::string& file, int64_t line, const std::string& tag, int status,
                         const std::string& message) {
  Add({file, line, TFindingSeverity::fsError, message, tag, status});
}

void TFindingList::Warning(const std::string& file, int64_t line, const std::string& tag,
                           const std::string& message) {
  Add({file, line, TFindingSeverity::fsWarning, message, tag, 0});
}

void TFindingList::Note(const std::string& file, int64_t line, const std::string& tag,
                        const std::string& message) {
  Add({file, line, TFindingSeverity::fsNote, message, tag, 0});
}

void TFindingList::Add(TJadFinding finding) {
  if (finding.severity == TFindingSeverity::fsError)
    ++errors_;
  else if (finding.severity == TFindingSeverity::fsWarning)
    ++warnings_;
  Keep(std::move(finding));
}

void TFindingList::Keep(TJadFinding finding) {
  int& count = perFile_[finding.file];
  if (count > kMaxPerFile) return;
  // The count runs from 0 to 101: findings 1 to 100 are stored, number 101 is replaced by this
  // notice, and later ones return above. The notice itself is not added to warnings_.
  if (count++ == kMaxPerFile) {
    finding = {finding.file,
               0,
               TFindingSeverity::fsWarning,
               "more than " + std::to_string(kMaxPerFile) +
                   " findings; the rest are counted in the summary but not shown",
               "limit",
               0};
  }
  findings_.push_back(std::move(finding));
}

void TFindingList::RenameFile(const std::string& from, const std::string& to) {
  // With equal names the code below would double the count and then erase it, so the file's bound
  // would start anew.
  if (from == to) return;
  for (TJadFinding& f : findings_)
    if (f.file == from) f.file = to;
  auto at = perFile_.find(from);
  if (at == perFile_.end()) return;
  // Inserting the new name leaves the iterator valid, as insertions into a std::map do.
  perFile_[to] += at->second;
  perFile_.erase(from);
}

void TFindingList::Append(TFindingList&& other) {
  // Counted as they were counted there, the ones that were not kept included.
  for (TJadFinding& f : other.findings_) Keep(std::move(f));
  errors_ += other.errors_;
  warnings_ += other.warnings_;
  other.findings_.clear();
  other.perFile_.clear();
  other.errors_ = other.warnings_ = 0;
}

std::vector<TJadFinding> TFindingList::Sorted(const std::vector<std::string>& fileOrder) const {
  std::map<std::string, size_t> rank;
  // emplace keeps the first rank of a name given twice, so "a", "b", "a" ranks a as 0 and b as 1.
  for (const std::string& file : fileOrder) rank.emplace(file, rank.size());
  // Files not in fileOrder rank next, by their first finding; with every file ranked here, the
  // lookups in the sort insert nothing.
  for (const TJadFinding& f : findings_) rank.emplace(f.file, rank.size());
  std::vector<TJadFinding> sorted = findings_;
  std::stable_sort(sorted.begin(), sorted.end(), [&](const TJadFinding& a, const TJadFinding& b) {
    size_t ra = rank[a.file], rb = rank[b.file];
    return ra != rb ? ra < rb : a.line < b.line;
  });
  return sorted;
}

std::string QuoteValue(const std::string& value) {
  constexpr size_t kShown = 60;
  std::string text = "'";
  // The bound counts bytes of the value, not of the result: an escape makes four characters of one
  // byte. A two-byte character at offsets 59 and 60 moves the cut back from 60 to 59.
  size_t end = std::min(value.size(), kShown);
  // Cut before a UTF-8 continuation byte, so that no character is split.
  if (end < value.size())
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  for (size_t i = 0; i < end; ++i) {
    auto c = static_cast<unsigned char>(value[i]);
    if (IsControlByte(c)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text + (end < value.size() ? "...'" : "'");
}

}  // namespace velmaret
