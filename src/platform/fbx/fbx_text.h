#pragma once
// Text comparisons of the FBX reader: file formats, type names, shading
// models and number spellings are compared without regard to ASCII case,
// since writers differ in how they case them.

#include <cctype>
#include <string_view>

namespace fbxfile {

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

inline bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace fbxfile
