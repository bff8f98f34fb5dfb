/* kelvrn_floor HOME: the least work that a whole run of kelvrn must do, as
 * a yardstick for the program. It opens and reads the caller file, the
 * configuration file and the hand-off file of the home directory (exact
 * names, no search), reads the user control file to its end in blocks of
 * 128 KiB, writes eight lines to a new temporary file in the home directory,
 * flushes it to disk and renames it over kelvrn.dat, and makes one write of
 * an eleven-line report to standard output. Exits 1 on any failure.
 * Built as a plain C program (linked the default way). */
#define _GNU_SOURCE /* mkostemp */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 128 * 1024 };
static char block[kBlock];

static int ReadWhole(const char* home, const char* name) {
  char path[4096];
  snprintf(path, sizeof(path), "%s/%s", home, name);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t got;
  while ((got = read(fd, block, sizeof(block))) > 0) {
  }
  close(fd);
  return got < 0 ? -1 : 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: kelvrn_floor HOME\n", stderr);
    return 2;
  }
  const char* home = argv[1];
  if (ReadWhole(home, "gtuser.bbs") != 0 || ReadWhole(home, "gt.cnf") != 0 ||
      ReadWhole(home, "_user.ctl") != 0 || ReadWhole(home, "kelvrn.dat") != 0) {
    perror("kelvrn_floor: reading");
    return 1;
  }
  static const char kLines[] =
      "MARY JONES\r\n 12 \r\n/HOME\r\n 1 \r\n 0 \r\n 25 \r\n-2 \r\n 7 \r\n";
  char temporary[4096];
  char target[4096];
  snprintf(temporary, sizeof(temporary), "%s/.kelvrn.dat.XXXXXX", home);
  snprintf(target, sizeof(target), "%s/kelvrn.dat", home);
  const int out = mkostemp(temporary, O_CLOEXEC);
  if (out < 0 || write(out, kLines, sizeof(kLines) - 1) != (ssize_t)(sizeof(kLines) - 1) ||
      fdatasync(out) != 0 || close(out) != 0 || rename(temporary, target) != 0) {
    perror("kelvrn_floor: writing");
    return 1;
  }
  /* The report: eleven lines of about the size kelvrn writes. */
  char report[11 * 64];
  memset(report, ' ', sizeof(report));
  for (int line = 0; line < 11; ++line) {
    report[line * 64 + 62] = '\r';
    report[line * 64 + 63] = '\n';
  }
  if (write(STDOUT_FILENO, report, sizeof(report)) != (ssize_t)sizeof(report)) {
    perror("kelvrn_floor: report");
    return 1;
  }
  return 0;
}
