// Capturing what plug-ins print on a file descriptor.
#include "kestrane_host/Host.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace khost {

// Redirects a file descriptor into a temporary file between start and stop, so output written
// there comes back from stop as a string. start keeps a duplicate of the descriptor and stop
// restores it, reads the file back and deletes it. A non-negative saved_ marks a running capture,
// which the destructor stops.
FdCapture::~FdCapture() {
  if (saved_ >= 0) stop();
}

bool FdCapture::start() {
  if (saved_ >= 0) return false;
  char tmpl[] = "/tmp/khost-capture-XXXXXX";
  tmp_ = mkstemp(tmpl);
  if (tmp_ < 0) return false;
  path_ = tmpl;
  // Flushes stdio buffers so text written before the switch is not counted in the capture.
  std::fflush(nullptr);
  saved_ = dup(fd_);
  if (saved_ < 0 || dup2(tmp_, fd_) < 0) {
    if (saved_ >= 0) close(saved_);
    saved_ = -1;
    close(tmp_);
    unlink(path_.c_str());
    tmp_ = -1;
    return false;
  }
  return true;
}

std::string FdCapture::stop() {
  if (saved_ < 0) return "";
  std::fflush(nullptr);
  dup2(saved_, fd_);
  close(saved_);
  saved_ = -1;
  std::string out;
  // Rewinds first because the captured writes left the offset at the end of the file.
  if (lseek(tmp_, 0, SEEK_SET) == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(tmp_, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  }
  close(tmp_);
  tmp_ = -1;
  unlink(path_.c_str());
  return out;
}

}  // namespace khost
