# Unpacks the target's libraries from Debian's own packages into
# ZORVANDI_TARGET_ROOT, for a cross build whose target libraries are not
# installed through multiarch (cmake/toolchain-s390x.cmake says why):
# `apt-get download` fetches ZORVANDI_TARGET_PACKAGES for the target's
# architecture (which scripts/install-deps.sh adds to dpkg's), and
# `dpkg-deb -x` unpacks each into the folder. Done once per build folder; a
# failed step stops the configuration with apt's or dpkg's own message.
set(stamp ${ZORVANDI_TARGET_ROOT}/.unpacked)
if(NOT EXISTS ${stamp})
  find_program(ZORVANDI_APT_GET apt-get REQUIRED)
  find_program(ZORVANDI_DPKG_DEB dpkg-deb REQUIRED)
  execute_process(COMMAND dpkg-architecture -t ${ZORVANDI_TARGET_TRIPLET} -q DEB_HOST_ARCH
                  OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  set(downloads ${CMAKE_BINARY_DIR}/target-packages)
  file(REMOVE_RECURSE ${downloads} ${ZORVANDI_TARGET_ROOT})
  file(MAKE_DIRECTORY ${downloads} ${ZORVANDI_TARGET_ROOT})
  list(TRANSFORM ZORVANDI_TARGET_PACKAGES APPEND :${architecture} OUTPUT_VARIABLE names)
  message(STATUS "Downloading the ${architecture} packages ${ZORVANDI_TARGET_PACKAGES}")
  execute_process(COMMAND ${ZORVANDI_APT_GET} download -q ${names}
                  WORKING_DIRECTORY ${downloads} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB packages ${downloads}/*.deb)
  foreach(package IN LISTS packages)
    execute_process(COMMAND ${ZORVANDI_DPKG_DEB} -x ${package} ${ZORVANDI_TARGET_ROOT}
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  file(TOUCH ${stamp})
endif()
