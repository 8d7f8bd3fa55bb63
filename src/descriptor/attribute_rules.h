#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "descriptor/attribute_reader.h"
#include "descriptor/device_profile.h"
#include "descriptor/jad_finding.h"

namespace velmaret {

// n of an attribute named "MIDlet-<n>" (a positive number without leading zero); 0 for any
// other name.
int64_t MidletNumber(std::string_view name);

// Whether MIDP 2.0 defines an attribute of this name (names are case-sensitive).
bool IsDefinedAttribute(std::string_view name);

// The files in the JAR that one file's MIDlet-<n> and MIDlet-Icon attributes name, as stored
// names: the class a.b.C is a/b/C.class, an icon's leading "/" is dropped.
std::set<std::string> NamedJarFiles(const TAttributeReader& attributes);

// Checks the values of one file's attributes each on its own, adding findings for that file:
// MIDlet-Version ("version"; a number over 99 is a warning), MicroEdition-Profile and
// -Configuration ("profile": what the device does not offer), MIDlet-Data-Size ("data-size"),
// MIDlet-<n> and MIDlet-Icon ("midlet"; the files they name are looked up in jarFiles unless it
// is null; a missing icon is a warning), and names that begin like MIDP's own but that MIDP 2.0
// does not define ("reserved", warning).
void CheckAttributeValues(const TAttributeReader& attributes, const std::string& file,
                          const std::set<std::string>* jarFiles, const TDeviceProfile& device,
                          TFindingList& findings);

}  // namespace velmaret
