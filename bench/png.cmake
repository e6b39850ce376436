# The PNG codec against libpng called directly.
find_package(PNG REQUIRED)
tocklet_add_bench(NAME png_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_bench.cpp
                  LIBS tocklet_codec PNG::PNG)

# The encoder that works in bands against WritePNG (libpng on one thread), and the small tool the
# whole-program measurement uses to write libpng's reference files.
tocklet_add_bench(NAME png_encoder_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_encoder_bench.cpp
                  LIBS tocklet_codec)
add_executable(png_recode ${CMAKE_CURRENT_LIST_DIR}/png_recode.cpp)
target_link_libraries(png_recode PRIVATE tocklet_codec)
