/*
 * Splits the text at a separator into runs with no separator in them and skips empty runs:
 * GetTokenCount counts the runs, and GetToken walks them up to the one at index.
 */
#include "platform/fbx/kstring.h"

int KString::GetTokenCount(char separator) const {
  int count = 0;
  bool inToken = false;
  for (char c : text_) {
    if (c == separator) {
      inToken = false;
    } else if (!inToken) {
      inToken = true;
      ++count;
    }
  }
  return count;
}

KString KString::GetToken(int index, char separator) const {
  int current = -1;
  size_t i = 0;
  while (i < text_.size()) {
    if (text_[i] == separator) {
      ++i;
      continue;
    }
    size_t end = text_.find(separator, i);
    if (end == std::string::npos) end = text_.size();
    // Example: in "a,,b" with ',', index 1 skips both commas and returns "b"; a negative or too
    // large index returns the empty string.
    if (++current == index) return KString(text_.substr(i, end - i));
    i = end;
  }
  return KString();
}
