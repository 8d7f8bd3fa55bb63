#include "descriptor/jad_check.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "descriptor/attribute_reader.h"
#include "descriptor/attribute_rules.h"
#include "descriptor/create_jad.h"
#include "descriptor/jar_contents.h"
#include "descriptor/suite_files.h"
#include "descriptor/suite_signature.h"
#include "platform/file_status.h"
#include "platform/file_system.h"

namespace velmaret {

namespace {

const char* const kIdentity[] = {"MIDlet-Name", "MIDlet-Version", "MIDlet-Vendor"};
const char* const kDescriptorRequired[] = {"MIDlet-Name", "MIDlet-Version", "MIDlet-Vendor",
                                           "MIDlet-Jar-URL", "MIDlet-Jar-Size"};
const char* const kEitherRequired[] = {"MicroEdition-Profile", "MicroEdition-Configuration"};

bool IsIdentity(const std::string& name) {
  for (const char* n : kIdentity)
    if (name == n) return true;
  return false;
}

// One of the two texts of the suite, when it could be read.
struct TText {
  std::string file;
  std::unique_ptr<TAttributeReader> reader;
  const TAttribute* Find(const char* name) const { return reader ? reader->Find(name) : nullptr; }
  bool Whole() const { return reader && !reader->Stopped(); }
};

class TSuiteChecker {
 public:
  TSuiteChecker(const TText& descriptor, const TText& manifest, TFindingList& findings)
      : jad_(descriptor), manifest_(manifest), findings_(findings) {}

  // A text that was not read to its end may hold more; a manifest that could not be read may
  // hold what the descriptor lacks.
  void CheckRequired() {
    if (jad_.Whole())
      for (const char* name : kDescriptorRequired) Require(jad_, name, "a descriptor");
    if (!manifest_.Whole() || (jad_.reader && !jad_.Whole())) return;
    for (const char* name : kIdentity) Require(manifest_, name, "a manifest");
    const TText& where = jad_.reader ? jad_ : manifest_;
    const std::string missing =
        jad_.reader ? " is in neither the descriptor nor the manifest" : " is missing";
    // Installers take the suite's JAR as the faulty part here.
    for (const char* name : kEitherRequired)
      if (!jad_.Find(name) && !manifest_.Find(name))
        findings_.Error(where.file, 0, "required", kInvalidJar, name + missing);
    // Nothing makes an installer look for a MIDlet: libraries come as suites without one.
    if (!jad_.Find("MIDlet-1") && !manifest_.Find("MIDlet-1"))
      findings_.Warning(where.file, 0, "required",
                        "MIDlet-1" + missing +
                            "; JSR 118 requires it, but installers take the suite, which then "
                            "has no MIDlet to run");
  }

  void CheckSize(std::optional<int64_t> jarSize) {
    const TAttribute* size = jad_.Find("MIDlet-Jar-Size");
    if (!size || size->value.empty()) return;
    uint64_t value = 0;
    bool overflow = false;
    for (char c : size->value) {
      if (c < '0' || c > '9') {
        findings_.Error(jad_.file, size->line, "size", kJarSizeMismatch,
                        "MIDlet-Jar-Size " + QuoteValue(size->value) + " is not a decimal number");
        return;
      }
      overflow |= __builtin_mul_overflow(value, 10u, &value) ||
                  __builtin_add_overflow(value, static_cast<unsigned>(c - '0'), &value);
    }
    if (!jarSize || (!overflow && value == static_cast<uint64_t>(*jarSize))) return;
    findings_.Error(jad_.file, size->line, "size", kJarSizeMismatch,
                    "MIDlet-Jar-Size is " + size->value + ", but the JAR has " +
                        std::to_string(*jarSize) + " bytes");
  }

  // The attributes that both texts hold must agree: the identity always, every one in a signed
  // suite; otherwise the descriptor's value wins, and a differing one is a warning.
  void CheckAgreement() {
    if (!jad_.reader || !manifest_.reader) return;
    const bool isSigned = jad_.Find("MIDlet-Jar-RSA-SHA1") || manifest_.Find("MIDlet-Jar-RSA-SHA1");
    for (const TAttribute& a : jad_.reader->Attributes()) {
      const TAttribute* m = manifest_.reader->Find(a.name);
      if (!m || m->value == a.value) continue;
      std::string values = " is " + QuoteValue(a.value) + " here but " + QuoteValue(m->value) +
                           " in the manifest (line " + std::to_string(m->line) + ")";
      if (IsIdentity(a.name))
        findings_.Error(jad_.file, a.line, "identity", kAttributeMismatch, a.name + values);
      else if (isSigned)
        findings_.Error(jad_.file, a.line, "signed", kAttributeMismatch,
                        a.name + values + "; a signed suite must give both the same value");
      else
        findings_.Warning(jad_.file, a.line, "override",
                          a.name + values + "; the descriptor's value is used");
    }
  }

  // A device looks for MIDlet-1, MIDlet-2, ... in both texts and stops at the first number
  // that neither holds. JSR 118 forbids the gap, but installers take the suite.
  void CheckMidletNumbers() {
    std::map<int64_t, std::pair<const TText*, int64_t>> numbers;
    for (const TText* text : {&manifest_, &jad_}) {
      if (!text->reader) continue;
      for (const TAttribute& a : text->reader->Attributes())
        if (int64_t n = MidletNumber(a.name)) numbers[n] = {text, a.line};
    }
    int64_t expected = 1;
    for (const auto& [n, where] : numbers) {
      if (n == expected) {
        ++expected;
        continue;
      }
      if (expected == 1) return;  // no MIDlet-1 is a finding of its own
      findings_.Warning(where.first->file, where.second, "midlet",
                        "MIDlet-" + std::to_string(n) + " comes after a gap: there is no MIDlet-" +
                            std::to_string(expected) +
                            ", so a device sees no MIDlet from there on");
      return;
    }
  }

 private:
  void Require(const TText& text, const char* name, const char* what) {
    const TAttribute* a = text.Find(name);
    if (!a)
      findings_.Error(text.file, 0, "required", kInvalidDescriptor,
                      std::string(name) + " is missing; " + what + " must have it");
    else if (a->value.empty())
      findings_.Error(text.file, a->line, "required", kInvalidDescriptor,
                      std::string(name) + " is empty");
  }

  const TText& jad_;
  const TText& manifest_;
  TFindingList& findings_;
};

// A URL such as C:\Dev\game.jar is a path on the machine that built the suite: no device can
// fetch it.
void CheckWindowsPath(const std::string& file, const TAttribute* url, TFindingList& findings) {
  if (!url || !IsWindowsPath(url->value)) return;
  findings.Error(file, url->line, "url", kInvalidJar,
                 "MIDlet-Jar-URL " + QuoteValue(url->value) +
                     " is a Windows path, not a URL; no installer can fetch the JAR from it");
}

// Reads the descriptor's text into a reader of its own.
std::unique_ptr<TAttributeReader> ReadDescriptor(const std::string& path, TFindingList& findings) {
  auto reader = std::make_unique<TAttributeReader>(TAttributeFormat::afDescriptor, path, findings);
  ReadSuiteFile(path, *reader);
  return reader;
}

// A MIDlet-Jar-URL whose %XX escapes stand for a control character (a NUL, say) names no
// file, and a device fails on it.
void CheckUrlCharacters(const std::string& file, const TAttribute* url, TFindingList& findings) {
  if (!url || !UrlHoldsControlCharacter(url->value)) return;
  findings.Error(file, url->line, "url", kInvalidDescriptor,
                 "MIDlet-Jar-URL " + QuoteValue(url->value) +
                     " holds an escape for a control character; it names no file");
}

// A descriptor given: the JAR its MIDlet-Jar-URL names, or the one beside it when a device could
// not get that one.
void FindTheDescriptorsJar(const std::string& path, TSuiteCheck& result, TText& jad,
                           std::optional<int64_t>& jarSize, TFindingList& findings) {
  result.descriptor = path;
  jad.reader = ReadDescriptor(path, findings);
  const TAttribute* url = jad.reader->Find("MIDlet-Jar-URL");
  CheckWindowsPath(path, url, findings);
  CheckUrlCharacters(path, url, findings);
  result.jar = JarOfDescriptor(path, url);
  if (!FileExists(result.jar) && url && !url->value.empty() && !IsAbsoluteUrl(url->value)) {
    // A device gets nothing from that URL; the JAR beside it is checked in its place.
    std::string beside = JarOfDescriptor(path, nullptr);
    bool besideExists = FileExists(beside);
    findings.Error(path, url->line, "jar", kInvalidJar,
                   "MIDlet-Jar-URL names " + QuoteValue(url->value) + ", and there is no " +
                       QuoteValue(result.jar) +
                       (besideExists ? "; the check takes " + QuoteValue(beside) : ""));
    if (besideExists) result.jar = beside;
  }
  if (FileExists(result.jar)) jarSize = SuiteFileSize(result.jar);
}

// A JAR given: the descriptor beside it, when there is one.
void FindTheJarsDescriptor(const std::string& path, TSuiteCheck& result, TText& jad,
                           std::optional<int64_t>& jarSize, TFindingList& findings) {
  result.jar = path;
  jarSize = SuiteFileSize(path);
  std::string beside = DescriptorPath(path);
  // Anything but a folder of that name beside the JAR is its descriptor: one that cannot be read
  // (a link that leads nowhere or in a loop, say) ends the check with its reason.
  TFileStatus there;
  if (!FileExists(beside) &&
      !(GetLinkStatus(beside, there) && there.exists && !DirectoryExists(beside)))
    return;
  result.descriptor = beside;
  jad.reader = ReadDescriptor(beside, findings);
  const TAttribute* url = jad.reader->Find("MIDlet-Jar-URL");
  CheckWindowsPath(beside, url, findings);
  CheckUrlCharacters(beside, url, findings);
  if (url && !url->value.empty() && !IsAbsoluteUrl(url->value) &&
      !SameFile(JarOfDescriptor(beside, url), path))
    findings.Warning(beside, url->line, "url",
                     "MIDlet-Jar-URL names " + QuoteValue(url->value) +
                         ", not this JAR; a device gets that one, and this check takes the "
                         "JAR beside the descriptor");
}

// A descriptor just built: checked from memory, as it is about to be written.
void TakeTheBuiltDescriptor(const std::string& path, const TBuiltSuite& built, TSuiteCheck& result,
                            TText& jad, std::optional<int64_t>& jarSize, TFindingList& findings) {
  result.jar = path;
  jarSize = built.jarSize;
  result.descriptor = built.descriptorPath;
  jad.reader = std::make_unique<TAttributeReader>(TAttributeFormat::afDescriptor, result.descriptor,
                                                  findings);
  jad.reader->Feed(built.descriptorBytes.data(), built.descriptorBytes.size());
  jad.reader->Finish();
}

// A relative URL with "#", "?" or "%" names another file once a device fetches it over HTTP.
void CheckRelativeUrl(const TText& jad, TFindingList& findings) {
  const TAttribute* url = jad.Find("MIDlet-Jar-URL");
  if (!url || url->value.empty() || IsAbsoluteUrl(url->value)) return;
  size_t at = url->value.find_first_of("#?%");
  if (at == std::string::npos) return;
  findings.Warning(jad.file, url->line, "url",
                   "MIDlet-Jar-URL " + QuoteValue(url->value) + " holds '" + url->value[at] +
                       "': a device that fetches it over HTTP reads another name");
}

// The check of a JAR, with the descriptor beside it (read from the disk) or the one given.
TSuiteCheck CheckSuiteWith(const std::string& path, TUnJar& unJar, const TBuiltSuite* built,
                           const TCheckOptions& options) {
  TSuiteCheck result;
  TFindingList findings;
  TText jad, manifest;
  std::optional<int64_t> jarSize;
  if (built)
    TakeTheBuiltDescriptor(path, *built, result, jad, jarSize, findings);
  else if (IsDescriptorName(path))
    FindTheDescriptorsJar(path, result, jad, jarSize, findings);
  else
    FindTheJarsDescriptor(path, result, jad, jarSize, findings);
  jad.file = result.descriptor;
  result.jarFound = jarSize.has_value();
  CheckRelativeUrl(jad, findings);

  std::optional<std::set<std::string>> stored;
  if (result.jarFound) {
    // A suite checked as it is written runs on the writer's threads, and the component was
    // just assigned the JAR.
    TJarContents contents(unJar, result.jar, findings, built == nullptr, built != nullptr);
    TFindingList manifestFindings;
    const std::string label = result.jar + "!/META-INF/MANIFEST.MF";
    manifest.reader =
        std::make_unique<TAttributeReader>(TAttributeFormat::afManifest, label, manifestFindings);
    const bool read =
        built && !built->manifestName.empty()
            ? contents.UseManifest(built->manifestName, built->manifestBytes, *manifest.reader)
            : contents.ReadManifest(*manifest.reader);
    if (read) {
      // Findings name the entry as it is stored.
      manifest.file = result.jar + "!/" + contents.ManifestName();
      manifestFindings.RenameFile(label, manifest.file);
      findings.Append(std::move(manifestFindings));
    } else {
      manifest.reader.reset();
    }
    // What the JAR holds of the files that MIDlet-<n> and MIDlet-Icon name.
    if (contents.IsZip()) {
      std::set<std::string> wanted;
      for (const TText* text : {&jad, &manifest})
        if (text->reader) wanted.merge(NamedJarFiles(*text->reader));
      stored = contents.StoredFiles(wanted);
    }
  } else if (const TAttribute* url = jad.Find("MIDlet-Jar-URL");
             !url || url->value.empty() || IsAbsoluteUrl(url->value)) {
    findings.Warning(
        jad.file, url ? url->line : 0, "jar",
        "there is no JAR to check it with: " + QuoteValue(result.jar) + " does not exist");
  }

  for (const TText* text : {&jad, &manifest})
    if (text->reader)
      CheckAttributeValues(*text->reader, text->file, stored ? &*stored : nullptr, options.device,
                           findings);
  TSuiteChecker checker(jad, manifest, findings);
  checker.CheckRequired();
  checker.CheckSize(jarSize);
  checker.CheckAgreement();
  checker.CheckMidletNumbers();
  if (jad.reader)
    CheckSuiteSignature(*jad.reader, jad.file, manifest.reader.get(),
                        result.jarFound ? result.jar : "", options.trust,
                        options.now != 0 ? options.now : std::time(nullptr), findings);

  result.findings = findings.Sorted({jad.file, manifest.file, result.jar});
  result.errors = findings.Errors();
  result.warnings = findings.Warnings();
  return result;
}

}  // namespace

const TJadFinding* FirstError(const TSuiteCheck& check) {
  for (const TJadFinding& finding : check.findings)
    if (finding.severity == TFindingSeverity::fsError) return &finding;
  return nullptr;
}

TSuiteCheck CheckSuite(const std::string& path, TUnJar& unJar, const TCheckOptions& options) {
  return CheckSuiteWith(path, unJar, nullptr, options);
}

TSuiteCheck CheckBuiltSuite(const std::string& jarPath, const TBuiltSuite& suite, TUnJar& unJar,
                            const TCheckOptions& options) {
  return CheckSuiteWith(jarPath, unJar, &suite, options);
}

}  // namespace velmaret
