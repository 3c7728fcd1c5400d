# Read by cpack before it packs: every file in the packages is dated by the release, so that the
# same sources give the same packages.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_KORMERGE_RELEASE_EPOCH}")
