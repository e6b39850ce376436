# Pixman's OVER is the outside yardstick of the blend benchmark (a benchmark-only dependency,
# installed by script/setup); without it the benchmark is not built.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_PIXMAN IMPORTED_TARGET pixman-1)
if(BENCH_PIXMAN_FOUND)
    tocklet_add_bench(NAME blend_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/blend_bench.cpp
                      LIBS tocklet_blend_rows tocklet_colour PkgConfig::BENCH_PIXMAN)
    # The baselines get the same vectorizing options as the engine's row loops
    # (colour/CMakeLists.txt), so that they stay the fastest plain loops.
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/blend_bench.cpp PROPERTIES
                                COMPILE_OPTIONS "${TOCKLET_VECTORIZE}")
    # The row loops per instruction set, layers and the standard modes, against pixman too.
    tocklet_add_bench(NAME blend_rows_bench
                      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/blend_rows_bench.cpp
                      LIBS tocklet_blend_rows tocklet_colour PkgConfig::BENCH_PIXMAN)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/blend_rows_bench.cpp PROPERTIES
                                COMPILE_OPTIONS "${TOCKLET_VECTORIZE}")
else()
    message(WARNING "pixman-1 not found: blend_bench is not built (run script/setup)")
endif()
