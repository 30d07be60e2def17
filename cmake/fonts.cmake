# The window's two fonts, DejaVu Sans and DejaVu Sans Bold (Debian's
# fonts-dejavu-core), cut down at build time to the letters the window
# promises (KORVEL_FONT_REGULAR, KORVEL_FONT_BOLD, made by the target
# korvel_fonts): Latin with all its extensions, Greek, Cyrillic, and the
# signs the pages use. Letters of other scripts come from the system's fonts
# (window/ui/font_fallback.h), as they did for scripts DejaVu lacks.
#
# Hinting instructions and OpenType layout tables go too: the window's
# rasterizer (stb_truetype, inside Dear ImGui) uses neither, so the letters
# kept draw exactly as they do from the whole font. fontTools keeps the
# font's own time stamp, so the same font gives the same bytes.

set(KORVEL_FONT_SOURCE_DIR /usr/share/fonts/truetype/dejavu)
set(KORVEL_FONT_DIR "${CMAKE_BINARY_DIR}/fonts")
# The code points kept, as fontTools reads them.
set(KORVEL_FONT_CODE_POINTS
  U+0020-036F  # Basic Latin, Latin-1, Latin Extended-A and -B, IPA, modifier letters, combining marks
  U+0370-03FF  # Greek and Coptic
  U+0400-052F  # Cyrillic and its supplement
  U+1E00-1FFF  # Latin Extended Additional, Greek Extended
  U+2000-206F  # general punctuation: dashes, quotes, ellipsis, guillemets, spaces
  U+20A0-20CF  # currency signs
  U+2100-214F  # letterlike symbols (™, №)
  U+2C60-2C7F  # Latin Extended-C
  U+2DE0-2DFF  # Cyrillic Extended-A
  U+A640-A69F  # Cyrillic Extended-B
  U+A720-A7FF  # Latin Extended-D
  U+FB00-FB06  # Latin ligatures
  U+2713-2714  # check marks
  U+FFFD       # replacement character
)
list(JOIN KORVEL_FONT_CODE_POINTS "," _code_points)

set(_outputs)
foreach(_name DejaVuSans DejaVuSans-Bold)
  set(_source "${KORVEL_FONT_SOURCE_DIR}/${_name}.ttf")
  if(NOT EXISTS "${_source}")
    message(FATAL_ERROR "${_source} is missing: run scripts/setup.sh (fonts-dejavu-core)")
  endif()
  set(_output "${KORVEL_FONT_DIR}/${_name}.ttf")
  add_custom_command(
    OUTPUT "${_output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${KORVEL_FONT_DIR}"
    COMMAND /usr/bin/python3 -m fontTools.subset "${_source}" "--unicodes=${_code_points}"
            --no-hinting --layout-features= --drop-tables+=FFTM "--output-file=${_output}"
    DEPENDS "${_source}" "${CMAKE_CURRENT_LIST_FILE}"
    COMMENT "Cutting ${_name}.ttf down to the window's letters"
    VERBATIM)
  list(APPEND _outputs "${_output}")
endforeach()
add_custom_target(korvel_fonts DEPENDS ${_outputs})
list(GET _outputs 0 KORVEL_FONT_REGULAR)
list(GET _outputs 1 KORVEL_FONT_BOLD)
# The whole fonts, for the tests that compare the letters kept with them.
set(KORVEL_FULL_FONT_REGULAR "${KORVEL_FONT_SOURCE_DIR}/DejaVuSans.ttf")
set(KORVEL_FULL_FONT_BOLD "${KORVEL_FONT_SOURCE_DIR}/DejaVuSans-Bold.ttf")
