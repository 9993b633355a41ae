// The FBX reader's string: plain text with splitting into tokens.
#pragma once

#include <string>

class KString {
 public:
  KString() = default;
  KString(const char* text) : text_(text ? text : "") {}  // NOLINT: converts like the SDK's
  KString(std::string text) : text_(std::move(text)) {}   // NOLINT

  const char* Buffer() const { return text_.c_str(); }
  int GetLen() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }

  // Splitting at `separator`: empty tokens (between two separators, or before
  // the first or after the last) are not counted.
  int GetTokenCount(char separator) const;
  // The token at `index`, or the empty string when there is none.
  KString GetToken(int index, char separator) const;

  KString operator+(const KString& other) const { return KString(text_ + other.text_); }
  KString& operator+=(const KString& other) {
    text_ += other.text_;
    return *this;
  }
  bool operator==(const KString& other) const { return text_ == other.text_; }

 private:
  std::string text_;
};
