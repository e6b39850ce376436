tocklet_add_bench(NAME font_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_bench.cpp
                  LIBS tocklet_font tocklet_font_data)

find_package(Freetype REQUIRED)
tocklet_add_bench(NAME unicode_import_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/unicode_import_bench.cpp
                  LIBS tocklet_font_import Freetype::Freetype)
