/*
 * Reads the score file whole through stdio and replaces it by writing a temporary file beside it,
 * syncing it, then renaming it over the old name. replaceFileAtomically makes its temporary-file
 * calls through an AtomicFileOps table, so other calls can stand in for the real ones of
 * systemFileOps; stat, access, fchmod and the directory sync call the system directly. A failure
 * at any step up to the rename removes the temporary file and leaves the old one as it was.
 */
#include "system/atomic_file.h"
#include "system/stored_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Loops until every byte is written, since write may take fewer than asked; EINTR retries, while
// any other error or a zero return fails, and the caller then discards the temporary file.
bool writeAll(const AtomicFileOps& ops, int fd, std::string_view contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t written = ops.write(fd, contents.data() + done, contents.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// A rename is durable only once the directory entry is on disk too. Best effort: the new file is
// complete either way.
void syncDirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // For example, "hiscore.txt" gives ".", "/hiscore.txt" gives "/" and "data/hiscore.txt" gives
    // "data".
    const std::string directory =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

FileRead readStoredFile(const std::string& path, std::string& contents) {
    contents.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return FileRead::missing;
    }
    char buffer[65536];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        contents.append(buffer, got);
        // A short read ends the loop; ferror afterwards tells a read error from the end of the
        // file.
        if (got < sizeof buffer) {
            break;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? FileRead::failed : FileRead::ok;
}

const AtomicFileOps& systemFileOps() {
    static const AtomicFileOps ops = {::mkstemp, ::write, ::fsync, ::close, ::rename, ::unlink};
    return ops;
}

bool replaceFileAtomically(const std::string& path, std::string_view contents,
                           const AtomicFileOps& ops) {
    // A new file gets 0644; an existing file keeps its permission bits, and one the process may
    // not write is refused here, because rename needs only the directory to be writable.
    mode_t mode = 0644;
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        if (::access(path.c_str(), W_OK) != 0) {
            return false;
        }
        mode = old.st_mode & 0777;
    }
    // mkstemp replaces the six X's in place, so it needs a writable NUL-terminated copy; tempName
    // is read back from it afterwards.
    std::string tempName = path + ".XXXXXX";
    std::vector<char> pathTemplate(tempName.begin(), tempName.end());
    pathTemplate.push_back('\0');
    const int fd = ops.createTemp(pathTemplate.data());
    if (fd < 0) {
        return false;
    }
    tempName = pathTemplate.data();
    // mkstemp makes the file private; the list keeps the permissions it had.
    ::fchmod(fd, mode);
    // The data is synced before the rename, so once renamed the file's contents are already on
    // disk; && skips the sync when the write failed.
    const bool written = writeAll(ops, fd, contents) && ops.sync(fd) == 0;
    const bool closed = ops.close(fd) == 0;
    // Short-circuiting means rename runs only when the write, sync and close all succeeded.
    if (!written || !closed || ops.rename(tempName.c_str(), path.c_str()) != 0) {
        ops.remove(tempName.c_str());
        return false;
    }
    syncDirectoryOf(path);
    return true;
}

bool replaceStoredFile(const std::string& path, std::string_view contents) {
    return replaceFileAtomically(path, contents, systemFileOps());
}
