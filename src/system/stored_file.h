// The one file the game writes, "hiscore.txt": read whole, and replaced in one step so that a
// failed or interrupted rewrite never loses what was there. On the desktop it is a file of the
// working directory (stored_file_desktop.cpp); in the browser, an entry of the page's storage
// (stored_file_browser.cpp).
#pragma once

#include <string>
#include <string_view>

enum class FileRead {
    ok,      // contents hold the whole file
    missing, // the file does not exist or cannot be opened: an empty list
    failed,  // opened, but a read failed part way (in the browser: the storage could not be read,
             // or no memory could be had for the bytes): contents may be incomplete
};

FileRead readStoredFile(const std::string& path, std::string& contents);

// Replaces the file's contents in one step. False, with the old contents kept, when that cannot
// be done.
bool replaceStoredFile(const std::string& path, std::string_view contents);
