#include "system/browser_host.h"
#include "system/stored_file.h"

#include <cstdlib>

namespace {

// The page's storage is shared by every page of the site's origin: the key names the game.
std::string storageKey(const std::string& path) {
    return "hemorune/" + path;
}

} // namespace

// Read afresh every time, so that a table another open page wrote meanwhile is not overwritten.
FileRead readStoredFile(const std::string& path, std::string& contents) {
    contents.clear();
    char* stored = nullptr;
    std::size_t size = 0;
    if (readPageStorage(storageKey(path).c_str(), &stored, &size) == 0) {
        return FileRead::failed;
    }
    if (stored == nullptr) {
        return FileRead::missing;
    }
    contents.assign(stored, size);
    std::free(stored);
    return FileRead::ok;
}

// One call replaces the whole value, so a closed tab never leaves half a table.
bool replaceStoredFile(const std::string& path, std::string_view contents) {
    return writePageStorage(storageKey(path).c_str(), contents.data(), contents.size()) != 0;
}
