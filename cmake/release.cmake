# The newest entry of packaging/changelog dates this release. KORMERGE_RELEASE_EPOCH is that date
# in seconds, for what the build stamps with a date (the manual pages), so that the same sources
# always give the same files.
set(kormerge_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kormerge_changelog})
file(STRINGS ${kormerge_changelog} kormerge_changelog_trailers REGEX "^ -- ")
list(GET kormerge_changelog_trailers 0 kormerge_newest_trailer)
string(REGEX REPLACE "^ -- .*>  " "" kormerge_release_date "${kormerge_newest_trailer}")
execute_process(COMMAND date --date=${kormerge_release_date} +%s
                OUTPUT_VARIABLE KORMERGE_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
