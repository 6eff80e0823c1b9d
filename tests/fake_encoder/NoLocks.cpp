// Preloaded into a program, it answers every lock as a file system without
// a lock service does (NFS without its lock daemon).
#include <cerrno>

extern "C" int flock(int, int) {
  errno = ENOLCK;
  return -1;
}
