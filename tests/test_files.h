// Whole-file reading and writing for tests that check what a program left on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tocklet::testing {

// The file's bytes; "" when it cannot be read.
inline std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same bytes as a byte vector, for comparing with what an encoder returns.
inline std::vector<uint8_t> SlurpBytes(const std::filesystem::path& path) {
    const std::string bytes = Slurp(path);
    return {bytes.begin(), bytes.end()};
}

// Creates or replaces the file with `text`.
inline void Put(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace tocklet::testing
