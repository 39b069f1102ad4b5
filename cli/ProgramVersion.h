#pragma once
// The version zembra-cli reports and writes into its reports; the build
// defines it for the cli library.
#ifndef ZEMBRA_VERSION_TEXT
#define ZEMBRA_VERSION_TEXT "unknown"
#endif

namespace zembra::cli {

constexpr const char* kProgramVersion = ZEMBRA_VERSION_TEXT;

}  // namespace zembra::cli
