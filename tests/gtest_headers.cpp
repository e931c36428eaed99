// The translation unit that builds the precompiled GoogleTest and
// nlohmann-json headers the GoogleTest programs share (tests/CMakeLists.txt).
