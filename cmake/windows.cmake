# What the Windows build (cmake/mingw-w64-x86_64.cmake, scripts/windows) takes from Linux: the
# libraries that come as headers, GoogleTest from Debian's sources, and Wine to run the tests.

# Windows 10 and later: the console's escape codes and UTF-8, the zone functions of Windows 8.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00)

# CLI11 and nlohmann/json are headers only. Their Debian packages point into /usr/include, where
# the Linux C library's headers would come before mingw's: only their own folders are copied.
set(kormerge_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(COPY /usr/include/CLI /usr/include/nlohmann DESTINATION ${kormerge_host_headers})
foreach(library IN ITEMS CLI11::CLI11 nlohmann_json::nlohmann_json)
  add_library(${library} INTERFACE IMPORTED)
  set_target_properties(${library} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${kormerge_host_headers}
                                              INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${kormerge_host_headers})
endforeach()

# The tests run under Wine, in a Wine prefix of the build's own (never the home folder's), with
# no window and without Wine's messages.
find_program(KORMERGE_WINE wine)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR AND KORMERGE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env --unset=DISPLAY WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix
      WINEARCH=win64 WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d"
      ${KORMERGE_WINE})
endif()

# GoogleTest and GoogleMock, built for Windows from the sources Debian installs with libgtest-dev.
macro(kormerge_googletest_from_source)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endmacro()
