# Run by CPack on the staged files before it makes the packages: strips the programs as Debian
# does (dh_strip), without the symbols and without the compiler's .comment and .note sections.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
