#pragma once

#include <cstdint>
#include <string>

namespace velmaret {

// Writing a file beside another and putting it in the other's place.

// folderPart + prefix + random letters + ".tmp": a name that no other call gives.
std::string UniqueTempName(const std::string& folderPart, const std::string& prefix);
// Creates a new file for reading and writing in the folder that folderPart names (empty: the
// current folder, else ending with "/") under a name of its own, folderPart + prefix + random
// letters + ".tmp", never an existing file or link (O_EXCL). permissions are the 0777 bits, less
// the umask as for any new file. Returns the handle and sets path, or -1 with errno set.
int CreateUniqueFile(const std::string& folderPart, const std::string& prefix, uint32_t permissions,
                     std::string& path);
// The same in the folder open as folder (AT_FDCWD: the current one): name is set to the new
// file's name there, prefix + random letters + ".tmp".
int CreateUniqueFileAt(int folder, const std::string& prefix, uint32_t permissions,
                       std::string& name);
// Opens a folder to reach the files in it through the handle (links to it followed, as its name
// is the caller's). -1 with errno set.
int OpenFolder(const std::string& path);
// A file for reading and writing in the temporary folder (TMPDIR, else /tmp) that has no name:
// it vanishes when closed. -1 with errno set on failure.
int CreateUnnamedTempFile();
// Opens an existing file for writing and empties it; a symbolic link is not followed (ELOOP), and
// anything but a file is refused (EISDIR for a folder, ENXIO otherwise). -1 with errno set.
int FileOpenToOverwrite(const std::string& path);
// Sets an open file's permission bits (0777 only).
bool FileSetPermissions(int fd, uint32_t permissions);
// Gives from the name to in the folder open as folder; an existing file named to is replaced in
// one step (a symbolic link named to is replaced, not followed).
bool RenameFileAt(int folder, const std::string& from, const std::string& to);
// Opens the file name in the folder open as folder for reading; -1 with errno set.
int OpenFileAt(int folder, const std::string& name);
// Removes the file name from the folder open as folder.
bool DeleteFileAt(int folder, const std::string& name);

}  // namespace velmaret
