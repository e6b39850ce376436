# The clock's frame: its own CPU work per frame (Google Benchmark), plus the programs that
# bench/measure_clock.sh runs under Xvfb: a bare SDL2 loop as the baseline and a start-up timer.
if(TOCKLET_WINDOW)
    tocklet_add_bench(NAME clock_bench SOURCES clock_bench.cpp LIBS tocklet_app)

    find_package(SDL2 REQUIRED)
    find_package(OpenGL REQUIRED)
    add_executable(bare_loop bare_loop.cpp)
    target_link_libraries(bare_loop PRIVATE tocklet_platform SDL2::SDL2 OpenGL::GL)

    add_executable(clock_startup clock_startup.cpp)
    target_link_libraries(clock_startup PRIVATE tocklet_app)
endif()
