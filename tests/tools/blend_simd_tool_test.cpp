// tocklet-blend --version names the instruction set its row loops run on: the one TOCKLET_SIMD
// names where this machine has it, otherwise the widest it has.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "run_tool.h"
#include "tocklet/colour/simd.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

TEST(BlendToolSimdTest, VersionNamesThePathInUse) {
    const fs::path dir =
        fs::temp_directory_path() / ("tocklet_blend_simd_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    SimdPath widest = SimdPath::Portable;
    for (const SimdPath path : {SimdPath::SSE2, SimdPath::AVX2, SimdPath::AVX512}) {
        if (SimdPathAvailable(path)) widest = path;
    }
    const struct {
        const char* setting;  // TOCKLET_SIMD, or null for none
        SimdPath expected;
    } cases[] = {
        {nullptr, widest},
        {"portable", SimdPath::Portable},
        {"sse2", SimdPathAvailable(SimdPath::SSE2) ? SimdPath::SSE2 : widest},
        {"avx512", SimdPathAvailable(SimdPath::AVX512) ? SimdPath::AVX512 : widest},
        {"no-such-path", widest},
    };
    for (const auto& c : cases) {
        const std::string env = c.setting ? std::string("TOCKLET_SIMD=") + c.setting
                                          : std::string("env -u TOCKLET_SIMD");
        SCOPED_TRACE(env);
        const auto run = testing::RunCommand(env + " '" + TOCKLET_BLEND_TOOL + "' --version", dir);
        EXPECT_EQ(run.status, 0);
        const std::string second = run.out.substr(run.out.find('\n') + 1);
        EXPECT_EQ(second, "row kernels: " + std::string(SimdPathName(c.expected)) + "\n");
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tocklet
