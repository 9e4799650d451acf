// Replays a fuzz target's corpus as an ordinary test: every file of the given directories (or the
// given files) goes through the target once. A crash or a failed check ends the run as it would
// under libFuzzer; an input still running after HEMORUNE_REPLAY_LIMIT seconds (default 10) is
// taken for a hang and named. The limit only catches a stall: it is not a speed check.
//   replay_TARGET DIR_OR_FILE...
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The input being run, for the hang report; written before each input, read by the handler.
char currentInput[4096];

void reportHang(int) {
    const char prefix[] = "replay: input still running at the limit, a hang: ";
    (void)!write(STDERR_FILENO, prefix, sizeof prefix - 1);
    (void)!write(STDERR_FILENO, currentInput, std::strlen(currentInput));
    (void)!write(STDERR_FILENO, "\n", 1);
    _exit(1);
}

std::vector<std::filesystem::path> inputsOf(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file()) {
                    inputs.push_back(entry.path());
                }
            }
        } else {
            inputs.push_back(path);
        }
    }
    return inputs;
}

} // namespace

int main(int argc, char** argv) {
    const char* limitText = std::getenv("HEMORUNE_REPLAY_LIMIT");
    const unsigned limit = limitText != nullptr ? static_cast<unsigned>(std::atoi(limitText)) : 10;
    std::signal(SIGALRM, reportHang);
    const std::vector<std::filesystem::path> inputs = inputsOf(argc, argv);
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs in the given paths\n");
        return 1;
    }
    for (const std::filesystem::path& path : inputs) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 1;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>()};
        std::snprintf(currentInput, sizeof currentInput, "%s", path.c_str());
        alarm(limit);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        alarm(0);
    }
    std::printf("replay: %zu inputs, no crash, no failed check, no hang\n", inputs.size());
    return 0;
}
