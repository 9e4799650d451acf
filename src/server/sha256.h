// SHA-256 (FIPS 180-4), for the key that tells one game from another: small, with no library.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

struct Sha256 {
    std::array<std::uint32_t, 8> state{};
    std::array<std::uint8_t, 64> block{};
    std::size_t blockUsed = 0;
    std::uint64_t totalBytes = 0;
};

void startSha256(Sha256& hash);
void addToSha256(Sha256& hash, std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, 32> finishSha256(Sha256& hash);

// The digest of the bytes as 64 lowercase hex digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);
std::string hexText(std::span<const std::uint8_t> bytes);
