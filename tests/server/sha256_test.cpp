// SHA-256 against the examples of FIPS 180-4 (NIST's), fed whole and in uneven pieces.
#include "server/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Views the string's own bytes without copying, so the span is valid only while `text` lives. Each
// caller passes a string that outlives the hash call it feeds.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Each message's one-shot digest must match the published value where one is given. Every
// piecewise feeding must then match that one-shot digest.
TEST(Sha256, GivesTheStandardsDigests) {
    struct Case {
        std::string message;
        const char* digest;
    };
    // A null digest marks a case that is checked only for agreement between one-shot and piecewise
    // hashing, with no fixed expected value.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55 and 56 bytes: the length fits in the last block, or needs one more.
        {std::string(55, 'x'), nullptr},
        {std::string(56, 'x'), nullptr},
    };
    for (const Case& c : cases) {
        // Failures are tagged with the message's length rather than its text, which for the
        // million-byte case would flood the log.
        SCOPED_TRACE(c.message.size());
        const std::string whole = sha256Hex(bytesOf(c.message));
        if (c.digest != nullptr) {
            EXPECT_EQ(whole, c.digest);
        }
        // The same in pieces of 1, 63 and 65 bytes.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{65}}) {
            // SHA-256 works in 64-byte blocks. Pieces of 63 and 65 bytes leave a buffered
            // remainder that must carry across calls, and single bytes fill each block one call at
            // a time.
            Sha256 hash;
            // A fresh Sha256 must be started before anything is added to it.
            startSha256(hash);
            // substr clamps the last piece to what is left. An empty message makes no add call at
            // all, so finishing straight after starting must give the empty digest.
            for (std::size_t at = 0; at < c.message.size(); at += piece) {
                addToSha256(hash, bytesOf(c.message.substr(at, piece)));
            }
            const std::array<std::uint8_t, 32> digest = finishSha256(hash);
            EXPECT_EQ(hexText(digest), whole) << "pieces of " << piece;
        }
    }
    // The loop compares the two padding cases only against themselves. This checks that the
    // lengths 55 and 56 at least give different digests.
    EXPECT_NE(sha256Hex(bytesOf(std::string(55, 'x'))), sha256Hex(bytesOf(std::string(56, 'x'))));
}

} // namespace
