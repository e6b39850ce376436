tocklet_add_bench(NAME blend_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/blend_bench.cpp LIBS tocklet_colour)
