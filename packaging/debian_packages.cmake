# The Debian packages, made by CPack from the install rules (scripts/package): kormerge-cli holds
# the command-line tool and the sample writer and needs no Qt, for servers; kormerge holds the
# window and depends on kormerge-cli, so that it brings every program.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kormerge)
# All four numbers of project(); CPack keeps only three by default.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The KorMerge developers")
set(CPACK_PACKAGE_CONTACT "KorMerge developers <maintainers@example.org>")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip.cmake)
set(CPACK_KORMERGE_RELEASE_EPOCH ${KORMERGE_RELEASE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/release_date.cmake)
# Directories as Debian has them, whatever the umask of whoever builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(KORMERGE_GUI)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
# <package>_<version>_<architecture>.deb; the version has no Debian revision: the package is
# made here, from these sources, and its changelog is packaging/changelog.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# Both packages open their long description with the same paragraph.
set(kormerge_about
"KorMerge joins several consecutive recordings (.tsd files) of one subject,
made by a multi-channel recorder, into one recording of the same format.
The merged file keeps the first recording's header and the channels that all
recordings agree on, re-links the segments into one chain, adds up the event
and epoch counts, and moves the recorder's clock ticks to run on across files.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME kormerge-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION
"merge consecutive multi-channel recordings (.tsd) - command line
${kormerge_about}

This package holds kormerge-cli, which merges recordings, tells what a merge
would do without writing anything, describes recordings and reads them whole
to find damage, and kormerge-samples, which writes sample recordings. It
needs no graphical libraries.")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME kormerge)
set(CPACK_COMPONENT_GUI_DEPENDS cli)
# The icon is drawn from its SVG by Qt's SVG icon engine, a plugin that no library links.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_GUI_DESCRIPTION
"merge consecutive multi-channel recordings (.tsd) - desktop window
${kormerge_about}

This package holds the desktop window: choose the recordings, check their
details and the channels that will be merged, pick the output, merge and
read the log. It brings the command-line tools of kormerge-cli too.")

include(CPack)
