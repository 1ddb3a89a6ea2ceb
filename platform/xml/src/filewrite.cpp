#include "filewrite.h"

#include "internal.h"
#include "platform/xml/xmlerrors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xmlimpl {

namespace {

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}
std::string baseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// As many links as Linux follows in one path (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

// A name shorter than any file system's limit (NAME_MAX, 255 bytes) that
// says what the file is and whose it is: the target's name cut to its first
// 64 bytes, at a character's start.
std::string temporaryName(const std::string& base) {
  size_t kept = std::min<size_t>(base.size(), 64);
  while (kept > 0 && kept < base.size() && (static_cast<unsigned char>(base[kept]) & 0xC0) == 0x80) --kept;
  return "." + base.substr(0, kept) + ".saving-XXXXXX";
}

class Save {
 public:
  Save(const std::string& path, std::string_view bytes) : path_(path), bytes_(bytes) {}

  void run() {
    if (path_.empty() || path_.back() == '/') fail("no file name");
    const std::string target = followLinks(path_);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) fail(std::strerror(errno));
    if (exists) refuseUnwritable(target, existing);

    const std::string folder = folderOf(target);
    // Without the right to read the folder it cannot be flushed; the file
    // is saved all the same.
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    temp_ = folder + "/" + temporaryName(baseOf(target));
    UniqueFd fd(::mkostemp(temp_.data(), O_CLOEXEC));
    if (fd.get() < 0) {
      const int error = errno;
      temp_.clear();
      if (error == EACCES || error == EPERM || error == EROFS)
        fail("the folder \"" + folder + "\" is not writable (" + std::strerror(error) + ")");
      fail(std::strerror(error));
    }
    takeOwnerAndMode(fd.get(), exists ? &existing : nullptr);
    for (size_t done = 0; done < bytes_.size();) {
      ssize_t n = ::write(fd.get(), bytes_.data() + done, bytes_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail(n < 0 ? std::strerror(errno) : "nothing written");
      done += static_cast<size_t>(n);
    }
    if (::fsync(fd.get()) != 0) fail(std::strerror(errno));
    if (::close(fd.release()) != 0) fail(std::strerror(errno));
    if (::rename(temp_.c_str(), target.c_str()) != 0) fail(std::strerror(errno));
    temp_.clear();
    // The file is saved from here on: a failed flush of its folder only
    // leaves the new name to the system's next write-back.
    if (folderFd.get() >= 0) ::fsync(folderFd.get());
  }

  ~Save() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  Save(const Save&) = delete;
  Save& operator=(const Save&) = delete;

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw EXMLDocError("Cannot save \"" + path_ + "\": " + why);
  }

  // The file a name stands for: symbolic links followed, relative ones from
  // their own folder. A name that does not exist, also at the end of a
  // link, stands for itself.
  std::string followLinks(std::string path) const {
    for (int links = 0;; ++links) {
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
      if (links == kMaxLinks) fail(std::strerror(ELOOP));
      std::string target(std::max<size_t>(static_cast<size_t>(st.st_size), 64) + 1, '\0');
      for (;;) {
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) fail(std::strerror(errno));
        if (static_cast<size_t>(n) < target.size()) {
          target.resize(static_cast<size_t>(n));
          break;
        }
        target.resize(target.size() * 2);
      }
      path = target.front() == '/' ? target : folderOf(path) + "/" + target;
    }
  }

  void refuseUnwritable(const std::string& target, const struct stat& st) const {
    if (!S_ISREG(st.st_mode)) fail("it is " + notARegularFile(st.st_mode));
    // The system lets root write any file; a file that nobody may write is
    // read-only for root too.
    if ((st.st_mode & 0222) == 0) fail("the file is not writable");
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      fail(errno == EACCES ? std::string("the file is not writable")
                           : std::string("the file is not writable: ") + std::strerror(errno));
  }

  // The earlier file's owner, group and mode, as far as the process may give
  // them; a new file's mode from the umask.
  void takeOwnerAndMode(int fd, const struct stat* earlier) const {
    mode_t mode;
    if (earlier) {
      mode = earlier->st_mode & 07777;
      auto refused = [] { return errno == EPERM || errno == EINVAL; };
      if (::fchown(fd, earlier->st_uid, earlier->st_gid) != 0) {
        if (!refused()) fail(std::strerror(errno));
        if (::fchown(fd, static_cast<uid_t>(-1), earlier->st_gid) != 0 && !refused()) fail(std::strerror(errno));
      }
      struct stat now {};
      if (::fstat(fd, &now) != 0) fail(std::strerror(errno));
      // Set-user and set-group bits only go with the owner and group they were for.
      if (now.st_uid != earlier->st_uid) mode &= ~static_cast<mode_t>(S_ISUID);
      if (now.st_gid != earlier->st_gid) mode &= ~static_cast<mode_t>(S_ISGID);
    } else {
      mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) fail(std::strerror(errno));
  }

  const std::string& path_;
  std::string_view bytes_;
  std::string temp_;  // to remove when the save fails
};

}  // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes) { Save(path, bytes).run(); }

}  // namespace xmlimpl
