#pragma once
// The error hierarchy of the whole program. Every failure the user can see
// is raised as one of these, carrying the final message text, built where
// the failure happens. The classes below EPeltoError say what kind of
// failure it is, so that a front end can act on it (offer a rescan, a
// repair, a retry) without reading the message.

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

// The repository changed on disk since this view of it was read: another
// process wrote to it. Rescanning shows the new state.
class EStaleError : public EPeltoError {
 public:
  using EPeltoError::EPeltoError;
};

// What was asked for is not there: a file, a version, a record, a row.
class ENotFound : public EPeltoError {
 public:
  using EPeltoError::EPeltoError;
};

// The repository's own files contradict themselves or their format.
class EDamaged : public EPeltoError {
 public:
  using EPeltoError::EPeltoError;
};

// A name taken from repository content that would lead outside the
// working copy (absolute, drive letter, "..", empty component).
class EUnsafeName : public EDamaged {
 public:
  using EDamaged::EDamaged;
};

// The operation is not allowed in this state; nothing was changed.
class ERefused : public EPeltoError {
 public:
  using EPeltoError::EPeltoError;
};

// A broken invariant of the program itself, never the user's doing.
class EInternalError : public EPeltoError {
 public:
  using EPeltoError::EPeltoError;
};

// The work was stopped on request; nothing it would have written was.
class ECancelled : public EPeltoError {
 public:
  ECancelled() : EPeltoError("Cancelled.") {}
};

// The kinds a front end acts on.
enum class TErrorKind {
  Failed,     // anything else, such as a file that cannot be written
  NotFound,   // ENotFound
  Damaged,    // EDamaged: offer a check of the repository
  Stale,      // EStaleError: offer a rescan
  Busy,       // EBusyError: try again later
  Refused,    // ERefused: the message says why
  Internal,   // EInternalError, or anything that is not an EPeltoError
  Cancelled,  // the user stopped the work
};

TErrorKind ErrorKind(const std::exception& e);

// printf-style formatting for the program's message texts, which are kept
// as the format strings users know them by.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pelto
