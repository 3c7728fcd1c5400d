# Every access to the operating system goes through src/platform, which has one implementation
# for POSIX and one for Windows. Configure fails when a source elsewhere includes a system header
# or calls a system function that only one of them has, so that the rest builds for both.
set(kormerge_system_headers
  "unistd\\.h" "fcntl\\.h" "signal\\.h" "csignal" "[Ww]indows\\.h" "io\\.h" "dirent\\.h"
  "sys/[a-z_]+\\.h" "spawn\\.h" "termios\\.h" "pwd\\.h")
set(kormerge_system_calls "sigabbrev_np")

function(kormerge_check_platform_seam source_root)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${source_root}/*.h ${source_root}/*.cc)
  list(FILTER sources EXCLUDE REGEX "^${source_root}/platform/")
  list(JOIN kormerge_system_headers "|" headers)
  list(JOIN kormerge_system_calls "|" calls)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^#include <(${headers})>|(${calls})")
    foreach(line IN LISTS lines)
      message(FATAL_ERROR "${source}: \"${line}\": only src/platform talks to the operating "
                          "system; add what is needed to its seams (cmake/platform_seam.cmake)")
    endforeach()
  endforeach()
endfunction()
