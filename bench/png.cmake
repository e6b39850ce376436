# The PNG codec against libpng called directly.
find_package(PNG REQUIRED)
tocklet_add_bench(NAME png_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_bench.cpp
                  LIBS tocklet_codec PNG::PNG)
