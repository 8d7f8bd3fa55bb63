#pragma once

#include <string>
#include <string_view>

namespace velmaret {

// The stored name's parts below ExtractDir: a drive prefix ("C:") and leading separators are
// dropped, and so are empty, "." and ".." parts, so the name cannot climb above ExtractDir.
// A name ending with "/" keeps that ending (a folder entry).
std::string SafeRelativeName(const std::string& name);
// SafeRelativeName(name) appended to out.
void AppendSafeRelativeName(std::string& out, std::string_view name);

}  // namespace velmaret
