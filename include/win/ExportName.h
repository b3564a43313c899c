// The name under which one of our modules exports a __stdcall function, for
// GetProcAddress: "_Name@Bytes" in 32-bit code, as the .def files write it,
// and the plain name in 64-bit code, where stdcall decoration does not exist.
#pragma once

#if defined(_WIN64)
#define TAMBER_EXPORT_NAME(name, bytes) #name
#else
#define TAMBER_EXPORT_NAME(name, bytes) "_" #name "@" #bytes
#endif
