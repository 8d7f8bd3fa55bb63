/*
 * Checks attribute values one at a time and lists the JAR files that they name.
 * CheckAttributeValues passes each attribute to a TValueChecker, whose Check picks at most one
 * rule by the attribute's name; a rule adds findings and changes nothing else. NamedJarFiles and
 * the checker derive file names through the same helpers, MidletFieldsOf, ClassFile and IconFile,
 * so that both spell a file alike. The numbered names rest on NumberLength, so a change to its
 * limits reaches MidletNumber and IsNumberedName as well.
 */
#include "descriptor/attribute_rules.h"

#include <array>
#include <vector>

#include "platform/paths.h"

namespace velmaret {

namespace {

// Names with a number in them are left to IsNumberedName. The array size must follow the list: a
// longer list does not compile, and a shorter one leaves empty entries, which equal an empty name.
constexpr std::array<std::string_view, 17> kDefinedNames = {"MIDlet-Name",
                                                            "MIDlet-Version",
                                                            "MIDlet-Vendor",
                                                            "MIDlet-Icon",
                                                            "MIDlet-Description",
                                                            "MIDlet-Info-URL",
                                                            "MIDlet-Jar-URL",
                                                            "MIDlet-Jar-Size",
                                                            "MIDlet-Data-Size",
                                                            "MIDlet-Permissions",
                                                            "MIDlet-Permissions-Opt",
                                                            "MIDlet-Install-Notify",
                                                            "MIDlet-Delete-Notify",
                                                            "MIDlet-Delete-Confirm",
                                                            "MIDlet-Jar-RSA-SHA1",
                                                            "MicroEdition-Profile",
                                                            "MicroEdition-Configuration"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of a positive number without leading zero at the start of text (at most nine
// digits), or 0.
size_t NumberLength(std::string_view text) {
  if (text.empty() || text[0] < '1' || text[0] > '9') return 0;
  size_t n = 1;
  while (n < text.size() && IsDigit(text[n])) ++n;
  // A run of more than nine digits counts as no number rather than being cut: "12-3" gives 2,
  // while "012" and "1234567890" give 0.
  return n <= 9 ? n : 0;
}

// The test for empty text is needed because NumberLength gives 0 there, which would equal the
// size.
bool IsNumber(std::string_view text) { return !text.empty() && NumberLength(text) == text.size(); }

// The defined attribute names that follow a pattern: MIDlet-<n>, MIDlet-Push-<n>,
// MIDlet-Certificate-<n>-<m>.
bool IsNumberedName(std::string_view name) {
  if (!name.starts_with("MIDlet-")) return false;
  std::string_view rest = name.substr(7);
  if (IsNumber(rest)) return true;
  if (rest.starts_with("Push-")) return IsNumber(rest.substr(5));
  if (!rest.starts_with("Certificate-")) return false;
  rest.remove_prefix(12);
  // For "MIDlet-Certificate-1-2" the rest is "1-2": n is 1, a "-" follows, and "2" is a number.
  // The test n < rest.size() guards rest[n] when the name ends after its first number.
  size_t n = NumberLength(rest);
  return n > 0 && n < rest.size() && rest[n] == '-' && IsNumber(rest.substr(n + 1));
}

// The defined name that a name spells in other letter case, or empty.
std::string DefinedSpelling(std::string_view name) {
  const std::string lower = AsciiLower(std::string(name));
  for (std::string_view defined : kDefinedNames)
    if (AsciiLower(std::string(defined)) == lower) return std::string(defined);
  if (lower.rfind("midlet-", 0) != 0) return "";
  // Only the fixed part is respelled here, and IsNumberedName then decides: "midlet-push-1"
  // becomes "MIDlet-Push-1" and is returned, while "midlet-foo" becomes "MIDlet-foo" and is
  // refused.
  std::string rest = lower.substr(7);
  std::string spelled;
  if (rest.rfind("push-", 0) == 0)
    spelled = "MIDlet-Push-" + rest.substr(5);
  else if (rest.rfind("certificate-", 0) == 0)
    spelled = "MIDlet-Certificate-" + rest.substr(12);
  else
    spelled = "MIDlet-" + rest;
  return IsNumberedName(spelled) ? spelled : "";
}

bool IsMidpName(std::string_view name) {
  // Thirteen is the length of "microedition-", the longer prefix, so no more of the name needs
  // lowering. Letter case is ignored so that misspelled names such as "midlet-name" are reported
  // too.
  const std::string lower = AsciiLower(std::string(name.substr(0, 13)));
  return lower.rfind("midlet-", 0) == 0 || lower.rfind("microedition-", 0) == 0;
}

// The parts are views into text, which must outlive them. There is always at least one part: empty
// text gives one empty part, and "a,,b" gives three.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The fields of a MIDlet-<n> value: name, icon, class.
struct TMidletFields {
  size_t count = 0;
  std::string name, icon, className;
};

TMidletFields MidletFieldsOf(const std::string& value) {
  std::vector<std::string_view> parts = Split(value, ',');
  TMidletFields fields;
  fields.count = parts.size();
  // The count is set even for a malformed value, so that CheckMidlet can report it; the fields
  // then stay empty, and NamedJarFiles takes no file from them.
  if (parts.size() != 3) return fields;
  fields.name = TrimmedValue(parts[0]);
  fields.icon = TrimmedValue(parts[1]);
  fields.className = TrimmedValue(parts[2]);
  return fields;
}

std::string ClassFile(const std::string& className) {
  std::string file = className;
  for (char& c : file)
    if (c == '.') c = '/';
  return file + ".class";
}

std::string IconFile(const std::string& icon) { return icon[0] == '/' ? icon.substr(1) : icon; }

enum class TVersionForm { Valid, PartOver99, Invalid };

// One to three numbers separated by dots. JSR 118 allows two digits a number; installers take
// larger numbers too.
TVersionForm VersionForm(std::string_view value) {
  std::vector<std::string_view> parts = Split(value, '.');
  if (parts.size() > 3) return TVersionForm::Invalid;
  TVersionForm form = TVersionForm::Valid;
  // An invalid part ends the check at once, while a long one is only noted, so Invalid wins:
  // "1.0.2" is Valid, "1.100" is PartOver99, and "1.100.x" and "1." are Invalid.
  for (std::string_view part : parts) {
    if (part.empty() || part.size() > 9) return TVersionForm::Invalid;
    for (char c : part)
      if (!IsDigit(c)) return TVersionForm::Invalid;
    if (part.size() > 2) form = TVersionForm::PartOver99;
  }
  return form;
}

// Holds references to its arguments, so it must not outlive the call that supplies them. A null
// jarFiles_ turns off the lookups of classes and icons.
class TValueChecker {
 public:
  TValueChecker(const std::string& file, const std::set<std::string>* jarFiles,
                const TDeviceProfile& device, TFindingList& findings)
      : file_(file), jarFiles_(jarFiles), device_(device), findings_(findings) {}

  // The test for reserved names comes last and skips defined ones, so MIDlet-Name, which has no
  // rule here, passes without a finding, as does any name without a MIDP prefix.
  void Check(const TAttribute& a) {
    if (a.name == "MIDlet-Version")
      CheckVersion(a);
    else if (a.name == "MicroEdition-Profile")
      CheckProfile(a);
    else if (a.name == "MicroEdition-Configuration")
      CheckConfiguration(a);
    else if (MidletNumber(a.name) > 0)
      CheckMidlet(a);
    else if (a.name == "MIDlet-Icon")
      CheckIcon(a, a.value);
    else if (a.name == "MIDlet-Data-Size")
      CheckDataSize(a);
    else if (IsMidpName(a.name) && !IsDefinedAttribute(a.name))
      WarnReserved(a);
  }

 private:
  void Error(const TAttribute& a, const char* tag, int status, const std::string& message) {
    findings_.Error(file_, a.line, tag, status, message);
  }

  void CheckVersion(const TAttribute& a) {
    // VersionForm would call an empty value Invalid, because Split gives it one empty part.
    if (a.value.empty()) return;  // an empty one is "required"
    switch (VersionForm(a.value)) {
      case TVersionForm::Valid:
        return;
      case TVersionForm::PartOver99:
        findings_.Warning(file_, a.line, "version",
                          "MIDlet-Version " + QuoteValue(a.value) +
                              " has a number over 99; JSR 118 allows two digits, but installers "
                              "take it");
        return;
      case TVersionForm::Invalid:
        Error(a, "version", kInvalidDescriptor,
              "MIDlet-Version " + QuoteValue(a.value) +
                  " is not one to three numbers separated by dots (such as 1.0.2)");
        return;
    }
  }

  // The device must offer every profile that the suite names.
  void CheckProfile(const TAttribute& a) {
    std::vector<std::string_view> tokens;
    // Runs of spaces and tabs leave empty parts, which are dropped. The tokens point into a.value
    // and stay valid as long as the attribute does.
    for (std::string_view t : Split(a.value, ' '))
      for (std::string_view u : Split(t, '\t'))
        if (!u.empty()) tokens.push_back(u);
    if (tokens.empty()) {
      Error(a, "profile", kIncompatibleProfile,
            "MicroEdition-Profile names no profile (such as MIDP-2.0)");
      return;
    }
    for (std::string_view token : tokens) {
      if (DeviceOffers(device_.profile, token)) continue;
      Error(a, "profile", kIncompatibleProfile,
            "MicroEdition-Profile names " + QuoteValue(std::string(token)) + ", which a " +
                device_.profile +
                " device does not offer (profiles are "
                "separated by spaces)");
      // Only the first profile that the device lacks is reported for an attribute.
      return;
    }
  }

  void CheckConfiguration(const TAttribute& a) {
    // Unlike the profile, the value is taken as one name and not split at spaces.
    if (DeviceOffers(device_.configuration, a.value)) return;
    Error(a, "profile", kIncompatibleProfile,
          "MicroEdition-Configuration is " + QuoteValue(a.value) + ", which a " +
              device_.configuration + " device does not offer");
  }

  void CheckDataSize(const TAttribute& a) {
    // Eighteen digits always fit an int64_t. Zero and leading zeros are accepted.
    if (!a.value.empty() && a.value.size() <= 18 &&
        a.value.find_first_not_of("0123456789") == std::string::npos)
      return;
    Error(a, "data-size", kInvalidDescriptor,
          "MIDlet-Data-Size " + QuoteValue(a.value) + " is not a number of bytes");
  }

  void CheckMidlet(const TAttribute& a) {
    TMidletFields fields = MidletFieldsOf(a.value);
    if (fields.count != 3) {
      Error(a, "midlet", kInvalidDescriptor,
            a.name + " is " + QuoteValue(a.value) + ", not 'name, icon, class' (it has " +
                std::to_string(fields.count) + (fields.count == 1 ? " part)" : " parts)"));
      // The fields are empty here, so going on would add misleading findings about a missing name
      // and class.
      return;
    }
    if (fields.name.empty())
      Error(a, "midlet", kInvalidDescriptor, a.name + " gives no name for its MIDlet");
    if (fields.className.empty()) {
      Error(a, "midlet", kInvalidDescriptor, a.name + " gives no class for its MIDlet");
    } else {
      std::string file = ClassFile(fields.className);
      // The lookup is an exact, case-sensitive match on the stored name: "a.b.C" needs
      // "a/b/C.class".
      if (jarFiles_ && !jarFiles_->count(file))
        Error(a, "midlet", kInvalidJar,
              a.name + " names the class " + QuoteValue(fields.className) +
                  ", but the JAR holds no " + QuoteValue(file));
    }
    // Reached even when the name or class was faulty, so one attribute can yield several findings.
    // An empty icon field is allowed and yields none.
    CheckIcon(a, fields.icon);
  }

  void CheckIcon(const TAttribute& a, const std::string& icon) {
    if (icon.empty() || !jarFiles_) return;
    std::string file = IconFile(icon);
    if (jarFiles_->count(file)) return;
    // Installers take the suite and show an icon of their own.
    findings_.Warning(file_, a.line, "midlet",
                      a.name + " names the icon " + QuoteValue(icon) + ", but the JAR holds no " +
                          QuoteValue(file));
  }

  void WarnReserved(const TAttribute& a) {
    std::string message = a.name + " is not an attribute that MIDP 2.0 defines";
    std::string spelling = DefinedSpelling(a.name);
    if (!spelling.empty()) message += "; names are case-sensitive, and MIDP 2.0 has " + spelling;
    findings_.Warning(file_, a.line, "reserved", message);
  }

  const std::string& file_;
  const std::set<std::string>* jarFiles_;
  const TDeviceProfile& device_;
  TFindingList& findings_;
};

}  // namespace

int64_t MidletNumber(std::string_view name) {
  if (!name.starts_with("MIDlet-") || !IsNumber(name.substr(7))) return 0;
  // IsNumber has ensured one to nine digits, so stoll can neither fail to parse nor overflow.
  return std::stoll(std::string(name.substr(7)));
}

bool IsDefinedAttribute(std::string_view name) {
  for (std::string_view defined : kDefinedNames)
    if (name == defined) return true;
  return IsNumberedName(name);
}

std::set<std::string> NamedJarFiles(const TAttributeReader& attributes) {
  // A set, so a class or icon named by several attributes is listed once.
  std::set<std::string> files;
  for (const TAttribute& a : attributes.Attributes()) {
    if (MidletNumber(a.name) > 0) {
      TMidletFields fields = MidletFieldsOf(a.value);
      if (!fields.className.empty()) files.insert(ClassFile(fields.className));
      if (!fields.icon.empty()) files.insert(IconFile(fields.icon));
    } else if (a.name == "MIDlet-Icon" && !a.value.empty()) {
      files.insert(IconFile(a.value));
    }
  }
  return files;
}

void CheckAttributeValues(const TAttributeReader& attributes, const std::string& file,
                          const std::set<std::string>* jarFiles, const TDeviceProfile& device,
                          TFindingList& findings) {
  TValueChecker checker(file, jarFiles, device, findings);
  for (const TAttribute& a : attributes.Attributes()) checker.Check(a);
}

}  // namespace velmaret
