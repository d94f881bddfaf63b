# Every target of the project compiles with the same warning set; the presets turn them into errors.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
