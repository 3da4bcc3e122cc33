/* Faults on demand for the end-to-end tests, loaded into a program with
 * LD_PRELOAD:
 *
 *   AFS_FAULT_READ=<path>      fopen(path, "r") gives a stream that yields
 *   AFS_FAULT_READ_BYTES=<n>   the file's first n bytes (default 0) and then
 *                              fails with EIO, as a failing disk would.
 *   AFS_FAULT_FULL=<prefix>    a file made by mkstemp from a template that
 *                              begins with prefix refuses every write (its
 *                              descriptor is open for reading only), as a
 *                              full device would.
 *
 * Without these variables the shim changes nothing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

typedef FILE *(*fopen_fn)(const char *, const char *);
typedef int (*mkstemp_fn)(char *);

struct failing_read {
    FILE *real;
    long left; /* bytes still handed out before the error */
};

static ssize_t failing_read_fn(void *cookie, char *buf, size_t size)
{
    struct failing_read *c = cookie;
    if (c->left <= 0) {
        errno = EIO;
        return -1;
    }
    if ((long)size > c->left) size = (size_t)c->left;
    size_t got = fread(buf, 1, size, c->real);
    c->left -= (long)got;
    if (got == 0) {
        errno = EIO;
        return -1;
    }
    return (ssize_t)got;
}

static int failing_close_fn(void *cookie)
{
    struct failing_read *c = cookie;
    int rc = fclose(c->real);
    free(c);
    return rc;
}

static FILE *open_with(fopen_fn real, const char *path, const char *mode)
{
    const char *target = getenv("AFS_FAULT_READ");
    if (!target || strcmp(target, path) != 0 || mode[0] != 'r') return real(path, mode);
    FILE *f = real(path, mode);
    if (!f) return NULL;
    struct failing_read *c = malloc(sizeof *c);
    if (!c) {
        fclose(f);
        return NULL;
    }
    const char *bytes = getenv("AFS_FAULT_READ_BYTES");
    c->real = f;
    c->left = bytes ? atol(bytes) : 0;
    cookie_io_functions_t io = {failing_read_fn, NULL, NULL, failing_close_fn};
    FILE *s = fopencookie(c, "r", io);
    if (!s) failing_close_fn(c);
    return s;
}

FILE *fopen(const char *path, const char *mode)
{
    static fopen_fn real;
    if (!real) real = (fopen_fn)dlsym(RTLD_NEXT, "fopen");
    return open_with(real, path, mode);
}

FILE *fopen64(const char *path, const char *mode)
{
    static fopen_fn real;
    if (!real) real = (fopen_fn)dlsym(RTLD_NEXT, "fopen64");
    return open_with(real, path, mode);
}

static int make_with(mkstemp_fn real, char *tmpl)
{
    const char *prefix = getenv("AFS_FAULT_FULL");
    const int full = prefix && strncmp(tmpl, prefix, strlen(prefix)) == 0;
    int fd = real(tmpl);
    if (fd < 0 || !full) return fd;
    int ro = open(tmpl, O_RDONLY);
    if (ro < 0) return fd;
    dup2(ro, fd);
    close(ro);
    return fd;
}

int mkstemp(char *tmpl)
{
    static mkstemp_fn real;
    if (!real) real = (mkstemp_fn)dlsym(RTLD_NEXT, "mkstemp");
    return make_with(real, tmpl);
}

int mkstemp64(char *tmpl)
{
    static mkstemp_fn real;
    if (!real) real = (mkstemp_fn)dlsym(RTLD_NEXT, "mkstemp64");
    return make_with(real, tmpl);
}
