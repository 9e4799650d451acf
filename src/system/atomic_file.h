// The desktop's atomic rewrite of a file, under stored_file.h: a new file beside the old one,
// synced, then renamed over it. Its system calls can be replaced, so that tests can fail or
// interrupt each step.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

struct AtomicFileOps {
    int (*createTemp)(char* pathTemplate); // mkstemp
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*sync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*remove)(const char* path);
};

const AtomicFileOps& systemFileOps();

// Writes contents to a new file beside path, syncs it and renames it over path. Returns false, and
// leaves path as it was, when any step fails or when path exists but is not writable for us (a
// rename would replace even a read-only file).
bool replaceFileAtomically(const std::string& path, std::string_view contents,
                           const AtomicFileOps& ops);
