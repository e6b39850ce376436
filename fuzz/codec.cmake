# Readers of outside bytes in the codec: PNG, JPEG and WebP images, integer arrays and inverted
# strings.
tocklet_add_fuzzer(NAME png SOURCE ${CMAKE_CURRENT_LIST_DIR}/png.cpp LIBS tocklet_codec)
tocklet_add_fuzzer(NAME jpeg SOURCE ${CMAKE_CURRENT_LIST_DIR}/jpeg.cpp LIBS tocklet_codec)
tocklet_add_fuzzer(NAME webp SOURCE ${CMAKE_CURRENT_LIST_DIR}/webp.cpp LIBS tocklet_codec)
tocklet_add_fuzzer(NAME image_file SOURCE ${CMAKE_CURRENT_LIST_DIR}/image_file.cpp
                   LIBS tocklet_codec)
tocklet_add_fuzzer(NAME int_array SOURCE ${CMAKE_CURRENT_LIST_DIR}/int_array.cpp
                   LIBS tocklet_codec)
tocklet_add_fuzzer(NAME inverted_string SOURCE ${CMAKE_CURRENT_LIST_DIR}/inverted_string.cpp
                   LIBS tocklet_codec)
