# Renders the artwork the program carries from the sources in this folder:
#   KORVEL_BANNER_PNG  the header banner, 900 x 282, 8-bit RGB
#   KORVEL_ICON_PNGS   the mark at 16, 24, 32, 48, 64, 128 and 256 pixels, RGBA
#   KORVEL_ICON_PNG    the 256-pixel one, which is also the window icon
#   KORVEL_ICON_ICO    the seven PNGs stored unchanged in one icon file, for
#                      the executable's icon group
# and the target korvel_artwork that makes them. Included from the window's
# CMakeLists so that its targets can list these files as sources.

find_program(KORVEL_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(KORVEL_ICOTOOL icotool REQUIRED)
set(_python /usr/bin/python3)

set(_art_src "${CMAKE_SOURCE_DIR}/artwork")
set(_art "${CMAKE_BINARY_DIR}/artwork")
file(MAKE_DIRECTORY "${_art}")

set(KORVEL_BANNER_PNG "${_art}/banner.png")
add_custom_command(
  OUTPUT "${KORVEL_BANNER_PNG}"
  COMMAND "${KORVEL_RSVG_CONVERT}" -w 900 -h 282 -o "${_art}/banner-rgba.png"
          "${_art_src}/banner.svg"
  COMMAND "${_python}" "${_art_src}/flatten_png.py" "${_art}/banner-rgba.png" "${KORVEL_BANNER_PNG}"
  DEPENDS "${_art_src}/banner.svg" "${_art_src}/flatten_png.py"
  COMMENT "Rendering the header banner"
  VERBATIM)

set(KORVEL_ICON_PNGS "")
set(_raw_args "")
foreach(_size 16 24 32 48 64 128 256)
  set(_png "${_art}/icon-${_size}.png")
  add_custom_command(
    OUTPUT "${_png}"
    COMMAND "${KORVEL_RSVG_CONVERT}" -w ${_size} -h ${_size} -o "${_png}" "${_art_src}/icon.svg"
    DEPENDS "${_art_src}/icon.svg"
    COMMENT "Rendering the ${_size}-pixel icon"
    VERBATIM)
  list(APPEND KORVEL_ICON_PNGS "${_png}")
  list(APPEND _raw_args "--raw=${_png}")
endforeach()
set(KORVEL_ICON_PNG "${_art}/icon-256.png")

set(KORVEL_ICON_ICO "${_art}/korvel.ico")
add_custom_command(
  OUTPUT "${KORVEL_ICON_ICO}"
  COMMAND "${KORVEL_ICOTOOL}" --create --output "${KORVEL_ICON_ICO}" ${_raw_args}
  DEPENDS ${KORVEL_ICON_PNGS}
  COMMENT "Assembling the icon group"
  VERBATIM)

add_custom_target(korvel_artwork
  DEPENDS "${KORVEL_BANNER_PNG}" ${KORVEL_ICON_PNGS} "${KORVEL_ICON_ICO}")
