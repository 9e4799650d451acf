// libFuzzer target: any bytes as a replay file, read by the verifier's reader and, when it takes
// them, re-run. Each input is tried twice: as it is (the reader's checks, the CRC first), and with
// its CRC made good, so that changed bytes reach the header's checks and the re-run of the journal
// they make. The re-runs are kept short: a few thousand frames.
#include "system/crc32.h"
#include "verify/verify.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr VerifyLimits fuzzLimits{3000, 30000, 200000};

void verifyBytes(const std::vector<std::uint8_t>& bytes) {
    const Verification verification = verifyReplay(bytes, fuzzLimits);
    // A verdict always comes with its words.
    if (verification.words.empty()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly `size` bytes on the heap, so any read past the end is caught.
    std::vector<std::uint8_t> bytes(data, data + size);
    verifyBytes(bytes);
    if (bytes.size() > 4) {
        const std::uint32_t crc = updateCrc32(0, bytes.data(), bytes.size() - 4);
        for (int i = 0; i < 4; ++i) {
            bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        }
        verifyBytes(bytes);
    }
    return 0;
}
