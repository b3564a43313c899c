// Tests of application pointers: readable or writable over a byte count.
#pragma once
#include <cstddef>

namespace glimmet {

// True when every byte of [p, p + size) lies in committed memory with the
// access asked for; a null pointer is never valid.
bool IsReadable(const void* p, size_t size);
bool IsWritable(void* p, size_t size);

}  // namespace glimmet
