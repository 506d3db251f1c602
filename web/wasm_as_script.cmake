# The wasm's bytes as a script that sets PCDEMO_WASM_HEX: a page opened
# from the file system reaches other files only through script tags.
# Hexadecimal rather than base64: gzip packs it as small as the wasm itself.
file(READ ${INPUT} bytes HEX)
file(WRITE ${OUTPUT} "var PCDEMO_WASM_HEX=\"${bytes}\";\n")
