# The font record reader: seeds are the built-in font and variants of it (fuzz/corpus/font_read).
tocklet_add_fuzzer(NAME font_read SOURCE ${CMAKE_CURRENT_LIST_DIR}/font_read.cpp LIBS tocklet_font)

# The glyph-source reader of `tocklet-font build`: seeds are small sources, one with every
# setting, refused and cut-short ones, CRLF line ends, the widest cells and the start of the
# built-in font's source (fuzz/corpus/glyph_source).
tocklet_add_fuzzer(NAME glyph_source SOURCE ${CMAKE_CURRENT_LIST_DIR}/glyph_source.cpp
                   LIBS tocklet_font)

# The FreeType importer of `tocklet-font import`: seeds are the small TrueType, BDF and PCF fonts
# the importer's tests make (tests/font/font_files.h), a BDF glyph without its bitmap and a
# TrueType font whose em is so small that its glyphs are far too large (fuzz/corpus/font_import),
# each followed by the byte that sets the size.
tocklet_add_fuzzer(NAME font_import SOURCE ${CMAKE_CURRENT_LIST_DIR}/font_import.cpp
                   LIBS tocklet_font_import)

# The Unicode font record reader: seeds are small records, one with kerning and characters
# beyond the first plane, the built-in font converted, and refused and cut-short ones
# (fuzz/corpus/unicode_font_read).
tocklet_add_fuzzer(NAME unicode_font_read SOURCE ${CMAKE_CURRENT_LIST_DIR}/unicode_font_read.cpp
                   LIBS tocklet_font)

# The BMFont descriptor reader (text, XML and binary): seeds are small descriptors in each form,
# with kerning, several pages and refused ones (fuzz/corpus/bmfont_read).
tocklet_add_fuzzer(NAME bmfont_read SOURCE ${CMAKE_CURRENT_LIST_DIR}/bmfont_read.cpp
                   LIBS tocklet_font)
