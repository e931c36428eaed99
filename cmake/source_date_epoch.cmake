# Read by cpack before it builds the package (CPACK_PROJECT_CONFIG_FILE):
# the time stamps, and the architecture of a cross build's package.
# Every time stamp in the package is SOURCE_DATE_EPOCH. When the caller has
# not set it, it is the time of the last commit, so that two builds of one
# commit give the same bytes whoever runs them; outside a git checkout it is
# the date of the changelog's last entry, a fixed date for each release.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(zorvandi_epoch "")
  find_program(zorvandi_git git)
  if(zorvandi_git)
    execute_process(
      COMMAND "${zorvandi_git}" -C "${CPACK_ZORVANDI_SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE zorvandi_epoch
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET
      RESULT_VARIABLE zorvandi_git_status)
    if(NOT zorvandi_git_status EQUAL 0)
      set(zorvandi_epoch "")
    endif()
  endif()
  if(NOT zorvandi_epoch MATCHES "^[0-9]+$")
    execute_process(
      COMMAND dpkg-parsechangelog -l "${CPACK_ZORVANDI_SOURCE_DIR}/packaging/changelog" -STimestamp
      OUTPUT_VARIABLE zorvandi_epoch
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
  endif()
  if(NOT zorvandi_epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no SOURCE_DATE_EPOCH: neither a git commit nor packaging/changelog gives one")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${zorvandi_epoch}")
endif()

# A cross build's package: dpkg-shlibdeps looks up the target's libraries.
if(CPACK_ZORVANDI_HOST_ARCH)
  set(ENV{DEB_HOST_ARCH} "${CPACK_ZORVANDI_HOST_ARCH}")
endif()
