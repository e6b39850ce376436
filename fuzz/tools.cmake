# The argument parsing of tocklet-blend and tocklet-font; the actions are linked, never run.
tocklet_add_fuzzer(NAME tool_args SOURCE ${CMAKE_CURRENT_LIST_DIR}/tool_args.cpp
                   LIBS tocklet_tool_args tocklet_font_tool)
