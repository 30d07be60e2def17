# ISA-L's inflater, as the imported target ISAL::isal. Linux: Debian's
# libisal-dev. Windows: the static library that scripts/setup.sh builds from
# Debian's source into build/deps/isal, so that the exe carries it inside
# itself and needs no DLL of it beside it.

if(WIN32)
  set(KORVEL_ISAL_DIR "${CMAKE_SOURCE_DIR}/build/deps/isal" CACHE PATH "ISA-L built for mingw-w64")
  if(NOT EXISTS "${KORVEL_ISAL_DIR}/bin/isa-l.a")
    message(FATAL_ERROR "ISA-L for Windows is missing in ${KORVEL_ISAL_DIR}: run scripts/setup.sh")
  endif()
  set(ISAL_INCLUDE_DIR "${KORVEL_ISAL_DIR}/include")
  set(ISAL_LIBRARY "${KORVEL_ISAL_DIR}/bin/isa-l.a")
else()
  find_path(ISAL_INCLUDE_DIR igzip_lib.h PATH_SUFFIXES isa-l)
  find_library(ISAL_LIBRARY isal)
  if(NOT ISAL_INCLUDE_DIR OR NOT ISAL_LIBRARY)
    message(FATAL_ERROR "ISA-L is missing (Debian package libisal-dev): run scripts/setup.sh")
  endif()
endif()

add_library(ISAL::isal UNKNOWN IMPORTED)
set_target_properties(ISAL::isal PROPERTIES
  IMPORTED_LOCATION "${ISAL_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${ISAL_INCLUDE_DIR}")
