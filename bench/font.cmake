tocklet_add_bench(NAME font_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_bench.cpp
                  LIBS tocklet_font tocklet_font_data)
