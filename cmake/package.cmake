# Produces the package file the installer carries (KORVEL_PACKAGE_PATH) and a
# header with the facts derived from it (package_info.h in KORVEL_GENERATED_DIR).

set(KORVEL_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
file(MAKE_DIRECTORY "${KORVEL_GENERATED_DIR}" "${CMAKE_BINARY_DIR}/assets")

# The build-side tools run on this machine, so a cross build makes them with
# the host compiler in a project of their own.
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(_host "${CMAKE_BINARY_DIR}/host-tools")
  ExternalProject_Add(korvel_host_tools
    SOURCE_DIR "${CMAKE_SOURCE_DIR}/tools"
    BINARY_DIR "${_host}"
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS "${_host}/korvel_sample" "${_host}/korvel_pack" "${_host}/vantorel_stub.exe")
  set(KORVEL_SAMPLE_TOOL "${_host}/korvel_sample")
  set(KORVEL_PACK_TOOL "${_host}/korvel_pack")
  set(KORVEL_STUB_EXE "${_host}/vantorel_stub.exe")
  set(KORVEL_TOOL_TARGETS korvel_host_tools)
else()
  add_subdirectory(tools)
  set(KORVEL_SAMPLE_TOOL "$<TARGET_FILE:korvel_sample>")
  set(KORVEL_PACK_TOOL "$<TARGET_FILE:korvel_pack>")
  set(KORVEL_STUB_EXE "${CMAKE_BINARY_DIR}/tools/vantorel_stub.exe")
  set(KORVEL_TOOL_TARGETS korvel_sample korvel_pack vantorel_stub)
endif()

if(KORVEL_PACKAGE_FILE)
  get_filename_component(KORVEL_PACKAGE_PATH "${KORVEL_PACKAGE_FILE}" ABSOLUTE)
  set(_package_depends "${KORVEL_PACKAGE_PATH}")
else()
  set(KORVEL_PACKAGE_PATH "${CMAKE_BINARY_DIR}/assets/korvel.pkg")
  if(KORVEL_PRODUCT_DIR)
    get_filename_component(_product "${KORVEL_PRODUCT_DIR}" ABSOLUTE)
    file(GLOB_RECURSE _product_files CONFIGURE_DEPENDS LIST_DIRECTORIES true "${_product}/*")
    set(_product_depends ${_product_files})
  else()
    set(_product "${CMAKE_BINARY_DIR}/sample-product")
    add_custom_command(
      OUTPUT "${CMAKE_BINARY_DIR}/sample-product.stamp"
      COMMAND "${KORVEL_SAMPLE_TOOL}" --stub "${KORVEL_STUB_EXE}" "${_product}"
      COMMAND "${CMAKE_COMMAND}" -E touch "${CMAKE_BINARY_DIR}/sample-product.stamp"
      # The stub's file too: a target alone orders the build, it does not
      # make the product again when vantorel.exe changes.
      DEPENDS ${KORVEL_TOOL_TARGETS} "${KORVEL_STUB_EXE}"
      COMMENT "Generating the stand-in product folder"
      VERBATIM)
    set(_product_depends "${CMAKE_BINARY_DIR}/sample-product.stamp")
  endif()
  add_custom_command(
    OUTPUT "${KORVEL_PACKAGE_PATH}"
    COMMAND "${KORVEL_PACK_TOOL}" "${_product}" "${KORVEL_PACKAGE_PATH}"
    DEPENDS ${_product_depends} ${KORVEL_TOOL_TARGETS}
    COMMENT "Packing the product folder"
    VERBATIM)
  set(_package_depends "${KORVEL_PACKAGE_PATH}")
endif()

add_custom_command(
  OUTPUT "${KORVEL_GENERATED_DIR}/package_info.stamp"
  BYPRODUCTS "${KORVEL_GENERATED_DIR}/package_info.h"
  COMMAND "${KORVEL_PACK_TOOL}" --info "${KORVEL_PACKAGE_PATH}" --header "${KORVEL_GENERATED_DIR}/package_info.h"
  COMMAND "${CMAKE_COMMAND}" -E touch "${KORVEL_GENERATED_DIR}/package_info.stamp"
  DEPENDS ${_package_depends} ${KORVEL_TOOL_TARGETS}
  COMMENT "Reading the package's facts"
  VERBATIM)
add_custom_target(korvel_package DEPENDS "${KORVEL_PACKAGE_PATH}" "${KORVEL_GENERATED_DIR}/package_info.stamp")

# For the scripts: the Windows and sanitizer builds reuse this build's package.
set(KORVEL_BUILT_PACKAGE "${KORVEL_PACKAGE_PATH}" CACHE INTERNAL "The package this build carries")

# The script that removes what this package installs, released beside the
# installer (not carried by it): KORVEL_REMOVAL_SCRIPT.
set(KORVEL_REMOVAL_SCRIPT "${CMAKE_BINARY_DIR}/KORVEL_Suppression.cmd")
add_custom_command(
  OUTPUT "${KORVEL_REMOVAL_SCRIPT}"
  COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/tools/removal_script.py" "${KORVEL_PACK_TOOL}"
          "${KORVEL_PACKAGE_PATH}" "${KORVEL_REMOVAL_SCRIPT}"
  DEPENDS ${_package_depends} ${KORVEL_TOOL_TARGETS} "${CMAKE_SOURCE_DIR}/tools/removal_script.py"
  COMMENT "Writing the removal script of the package"
  VERBATIM)
add_custom_target(korvel_removal_script ALL DEPENDS "${KORVEL_REMOVAL_SCRIPT}")
