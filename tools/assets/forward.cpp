// hemorune-assets holds only the decode command, so that decoding a picture loads nothing but the
// C library: every other command (and the usage) is hemorune-assets-media's, the program beside
// it that links the game's media library and the asset generator, which it runs in its place.
#include "command.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

int runMediaTool(int, char** argv) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        self = argv[0];
    }
    const std::string media = (self.parent_path() / "hemorune-assets-media").string();
    argv[0] = const_cast<char*>(media.c_str());
    ::execv(media.c_str(), argv);
    std::fprintf(stderr, "hemorune-assets: cannot run %s: %s\n", media.c_str(),
                 std::strerror(errno));
    return 2;
}

const FallbackRegistration registration(runMediaTool);

} // namespace
