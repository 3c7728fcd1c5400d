# The newest entry of packaging/changelog dates this release, so that the same sources always give
# the same files: KORMERGE_RELEASE_EPOCH is that date in seconds, for what the build stamps with a
# date (the manual pages, the packages); KORMERGE_RELEASE_DATE is its day as the about box shows
# it, in the form of __DATE__: "Dec 12 2026", "Jun  2 2012".
set(kormerge_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kormerge_changelog})
file(STRINGS ${kormerge_changelog} kormerge_changelog_trailers REGEX "^ -- ")
list(GET kormerge_changelog_trailers 0 kormerge_newest_trailer)
string(REGEX REPLACE "^ -- .*>  " "" kormerge_release_date "${kormerge_newest_trailer}")
execute_process(COMMAND date --date=${kormerge_release_date} +%s
                OUTPUT_VARIABLE KORMERGE_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

# The day as written in the entry ("Sat, 12 Dec 2026 19:30:00 +0000"), whatever the time zone.
if(NOT kormerge_release_date MATCHES
   "^[A-Z][a-z][a-z], ([0-9]?[0-9]) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry's date is not in the form "
                      "\"Sat, 12 Dec 2026 19:30:00 +0000\": ${kormerge_release_date}")
endif()
set(kormerge_release_day "${CMAKE_MATCH_1}")
set(kormerge_release_month "${CMAKE_MATCH_2}")
set(kormerge_release_year "${CMAKE_MATCH_3}")
# Two places, padded with a blank: "2" and "02" become " 2".
string(REGEX REPLACE "^0?([0-9])$" " \\1" kormerge_release_day "${kormerge_release_day}")
set(KORMERGE_RELEASE_DATE "${kormerge_release_month} ${kormerge_release_day} ${kormerge_release_year}")
