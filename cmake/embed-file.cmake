# cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=SYMBOL -P embed-file.cmake
# Writes FILE's bytes as a C array SYMBOL with its length in SYMBOL_length, for targets whose
# assembler cannot include a binary file (wasm's).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
math(EXPR size "${length} / 2")
file(WRITE "${OUTPUT}"
  "// Made by the build from ${INPUT}.\n"
  "#include <cstddef>\n"
  "extern const unsigned char ${NAME}[];\n"
  "extern const std::size_t ${NAME}_length;\n"
  "alignas(16) const unsigned char ${NAME}[] = {${bytes}};\n"
  "const std::size_t ${NAME}_length = ${size};\n")
