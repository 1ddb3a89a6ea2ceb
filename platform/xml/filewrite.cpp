/*
 * Saves a file by writing its bytes into a hidden mkstemp file in the target's folder, giving it a
 * mode, flushing it and renaming it over the target. Every failure throws EXMLDocError; once the
 * temporary file exists, a failure also unlinks it.
 */
#include "platform/xml/filewrite.h"

#include "platform/xml/internal.h"
#include "platform/xml/xmlerrors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace xmlimpl {

void writeFileAtomically(const std::string& path, std::string_view bytes) {
  auto fail = [&](const std::string& what) {
    throw EXMLDocError("Cannot save \"" + path + "\": " + what);
  };
  size_t slash = path.rfind('/');
  // "/a.xml" gives folder "/" (a slash at 0 keeps one character), "a.xml" gives ".", and "d/a.xml"
  // gives "d".
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) fail("no file name");
  std::string temp = folder + "/." + base + ".XXXXXX";
  UniqueFd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) fail(std::strerror(errno));

  auto discard = [&](const std::string& what) {
    ::unlink(temp.c_str());
    fail(what);
  };
  mode_t mode;
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    // An existing target lends all its permission bits, setuid, setgid and sticky included.
    mode = existing.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so it is set to 0 and restored at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd.get(), mode) != 0) discard(std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes also abandons the save, since retrying it could loop forever.
    if (n <= 0) discard(std::strerror(errno));
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) discard(std::strerror(errno));
  // close is called directly so that its error is reported before the rename.
  if (::close(fd.release()) != 0) discard(std::strerror(errno));
  if (::rename(temp.c_str(), path.c_str()) != 0) discard(std::strerror(errno));
}

}  // namespace xmlimpl
