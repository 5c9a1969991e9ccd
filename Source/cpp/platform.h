// What the engine needs of the operating system. Everything outside the
// platform_*.cpp files is free of OS calls.
#pragma once
#include <cstddef>
#include <cstdint>

// Standard streams: both unbuffered; SIGPIPE ignored where it exists.
void platform_init_streams();

// Reads one line of at most size - 1 characters into buf, keeping the line
// end (a CR LF line end is read as LF). Returns false at the end of input or
// on a read error.
bool platform_read_line(char* buf, size_t size);

// ASCII case-insensitive compare of the first n characters (stops at a NUL).
int strnicmp_ascii(const char* a, const char* b, size_t n);
