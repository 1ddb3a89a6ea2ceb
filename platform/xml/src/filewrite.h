// Writing a whole file so that a failure never leaves it half-written.
#pragma once

#include <string>
#include <string_view>

namespace xmlimpl {

// Writes bytes to path through a temporary file in the same folder, named
// ".<start of the file's name>.saving-XXXXXX" (within any file system's name
// limit, so that every name the folder takes can be saved), which is
// flushed to the disk and renamed over path; then the folder is flushed,
// so that the new name outlives a power cut.
//
// - A symbolic link (or a chain of them) is followed: the file it points to
//   is written, also when it does not exist yet, and the link stays.
// - An existing file that is not a regular file (a folder, named pipe,
//   socket or device) is refused, and so is one that this process may not
//   write, or that nobody may write: root, whom the system lets write
//   anything, is held to the file's mode bits too, so that a read-only
//   file stays so. Both throw before anything is written.
// - The new file takes the mode of the file it replaces and, where the
//   process may give them (root may; a user may keep a group he belongs
//   to), its owner and group; else it is the process's own. A new file
//   gets 0666 less the umask. Other names of a file with hard links keep
//   its earlier content; extended attributes and ACLs are not carried over.
//
// Throws EXMLDocError ("Cannot save \"path\": why") when anything fails;
// the earlier file is then as it was. A crash or power cut before the
// rename can leave the hidden temporary file beside the target, never a
// half-written target.
void writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace xmlimpl
