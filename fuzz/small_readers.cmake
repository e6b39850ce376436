# Readers of the small fixed stream forms: timestamp, Vector and rect.
tocklet_add_fuzzer(NAME timestamp_read SOURCE ${CMAKE_CURRENT_LIST_DIR}/timestamp_read.cpp
                   LIBS tocklet_time)
tocklet_add_fuzzer(NAME vector_read SOURCE ${CMAKE_CURRENT_LIST_DIR}/vector_read.cpp
                   LIBS tocklet_geom)
tocklet_add_fuzzer(NAME rect_read SOURCE ${CMAKE_CURRENT_LIST_DIR}/rect_read.cpp
                   LIBS tocklet_geom)
