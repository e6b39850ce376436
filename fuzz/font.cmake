# The font record reader: seeds are the built-in font and variants of it (fuzz/corpus/font_read).
tocklet_add_fuzzer(NAME font_read SOURCE ${CMAKE_CURRENT_LIST_DIR}/font_read.cpp LIBS tocklet_font)
