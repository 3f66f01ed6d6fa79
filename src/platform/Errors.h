#pragma once
// The error hierarchy of the whole program. Every failure the user can see
// is raised as one of these, carrying the final message text.

#include <stdexcept>
#include <string>

namespace pelto {

class EPeltoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file or folder could not be read, created, written, moved or deleted.
class EFileError : public EPeltoError {
 public:
  using EPeltoError::EPeltoError;
};

// Another process holds the repository's writer lock.
class EBusyError : public EFileError {
 public:
  using EFileError::EFileError;
};

// A name taken from repository content that would lead outside the
// working copy (absolute, drive letter, "..", empty component).
class EUnsafeName : public EPeltoError {
 public:
  using EPeltoError::EPeltoError;
};

// printf-style formatting for the program's message texts, which are kept
// as the format strings users know them by.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pelto
