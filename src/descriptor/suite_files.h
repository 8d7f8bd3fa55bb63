#pragma once

#include <cstdint>
#include <string>

#include "descriptor/attribute_reader.h"

namespace velmaret {

// Whether a path names a descriptor: its name ends in ".jad", in any letter case.
bool IsDescriptorName(const std::string& path);

// A MIDlet-Jar-URL that does not name a file beside the descriptor: one with a scheme
// ("http:", "file:", and so a Windows drive "C:" too) or one that begins at a root ("/", "\").
bool IsAbsoluteUrl(const std::string& url);

// A drive letter and a colon (C:\Dev\game.jar, D:/game.jar): a Windows path, not a URL.
bool IsWindowsPath(const std::string& url);

// The JAR that a descriptor is checked with: the file its relative MIDlet-Jar-URL names, taken
// from the descriptor's folder (with %XX escapes decoded when only that form exists); for an
// absolute or missing URL, the JAR beside the descriptor with the same stem, or, when there is
// none, the file beside it that an absolute URL's last part names.
std::string JarOfDescriptor(const std::string& descriptorPath, const TAttribute* url);

// Whether a MIDlet-Jar-URL's %XX escapes stand for a control character (a NUL, say): such a URL
// names no file.
bool UrlHoldsControlCharacter(const std::string& url);

// Whether two paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// Opens a file of the suite for reading, or raises EInOutError whose message names the file
// ("x.jad: File not found", "dist: is a folder, not a .jad or JAR").
int OpenSuiteFile(const std::string& path);

// Reads a whole file into reader and finishes it; stops early when the reader takes no more.
// Raises as OpenSuiteFile does, and on a failed read.
void ReadSuiteFile(const std::string& path, TAttributeReader& reader);

// The size of a file in bytes; raises as OpenSuiteFile does.
int64_t SuiteFileSize(const std::string& path);

}  // namespace velmaret
