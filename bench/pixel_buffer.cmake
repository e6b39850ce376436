# One pixel at a time through GetPixel and SetPixel, which look at the format for every pixel,
# against the same pixels read and written with the format fixed at compile time.
tocklet_add_bench(NAME pixel_buffer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixel_buffer_bench.cpp
                  LIBS tocklet_platform)
