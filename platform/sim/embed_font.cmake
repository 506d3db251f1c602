# Turns an 8 x 8 PSF1 console font (gzip-compressed, as Debian ships it)
# into a C++ table of its first 256 glyphs, at build time.
#   cmake -DGZIP=... -DFONT=font.psf.gz -DOUTPUT=font_glyphs.cpp -P embed_font.cmake
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
set(unpacked "${OUTPUT}.psf")
execute_process(COMMAND "${GZIP}" -dc "${FONT}" OUTPUT_FILE "${unpacked}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot unpack the font ${FONT}")
endif()
file(READ "${unpacked}" psf HEX)
file(REMOVE "${unpacked}")

# PSF1 header: magic 36 04, mode, bytes per glyph.
string(SUBSTRING "${psf}" 0 4 magic)
string(SUBSTRING "${psf}" 6 2 height)
if(NOT magic STREQUAL "3604" OR NOT height STREQUAL "08")
    message(FATAL_ERROR "${FONT} is not an 8 x 8 PSF1 font")
endif()
string(LENGTH "${psf}" hex_length)
if(hex_length LESS 4104)  # header + 256 glyphs of 8 bytes, in hex digits
    message(FATAL_ERROR "${FONT} holds fewer than 256 glyphs")
endif()
# One glyph (8 bytes, 16 hex digits) a line.
set(bytes "")
foreach(glyph RANGE 255)
    math(EXPR offset "8 + ${glyph} * 16")
    string(SUBSTRING "${psf}" ${offset} 16 rows)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " rows "${rows}")
    string(APPEND bytes "    ${rows}\n")
endforeach()

get_filename_component(font_name "${FONT}" NAME)
file(WRITE "${OUTPUT}.new"
"// Generated at build time from ${font_name}; do not edit.
#include \"font8x8.h\"

namespace sim {

const std::array<uint8_t, Font8x8::Bytes> Font8x8::glyphs_ = {
${bytes}};

}  // namespace sim
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
