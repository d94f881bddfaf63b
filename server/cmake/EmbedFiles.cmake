# write_generated_source(<output> <text>) writes a generated source through a copy, so that it
# changes (and rebuilds) only when its text did, not at every configure.
function(write_generated_source output text)
  file(WRITE ${output}.new "${text}")
  configure_file(${output}.new ${output} COPYONLY)
endfunction()

# embed_files(<output.cpp> INCLUDE <header> FILES <function> <file> [<function> <file>...]) writes
# the .cpp that defines each `const std::string& <function>()` (declared in <header>, in namespace
# stats) as the text of its file, so that the binary carries it. The files are read at configure
# time, and an edit of one configures again, as migrations do (store/EmbedMigrations.cmake).
function(embed_files output)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "INCLUDE" "FILES")
  list(LENGTH ARG_FILES count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "embed_files: FILES takes pairs of a function name and a file")
  endif()
  set(body "#include \"${ARG_INCLUDE}\"\n\nnamespace stats {\n")
  math(EXPR last "${count} - 1")
  foreach(index RANGE 0 ${last} 2)
    math(EXPR next "${index} + 1")
    list(GET ARG_FILES ${index} function)
    list(GET ARG_FILES ${next} file)
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} text)
    if(text MATCHES "\\)embedded\"")
      message(FATAL_ERROR "embed_files: ${file} holds the string delimiter )embedded\"")
    endif()
    string(APPEND body "\nconst std::string& ${function}() {\n"
      "  static const std::string text = R\"embedded(${text})embedded\";\n"
      "  return text;\n}\n")
  endforeach()
  string(APPEND body "\n}  // namespace stats\n")
  write_generated_source(${output} "${body}")
endfunction()
