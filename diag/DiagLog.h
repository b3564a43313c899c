// The diagnostic log: time-stamped lines that each module appends to one file
// while a user has switched the log on (Farlow.INI's [Diagnostics] LogFile, or
// the TAMBER_LOG environment variable, which wins). Off, a hook costs one test
// of a flag. The file starts afresh once it would grow past its limit
// ([Diagnostics] LogLimitKB or TAMBER_LOG_LIMIT_KB, 4096 KB by default). A
// file that cannot be written switches the log off for the module; nothing
// else notices.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

namespace diag {

enum State : int { kUnknown = 0, kOn = 1, kOff = 2 };
extern int gState;  // this module's: each module has its own copy

// Looks the configuration up on the first call; afterwards only tests the flag.
bool Resolve();
inline bool Enabled() { return gState != kOff && (gState == kOn || Resolve()); }

// Appends one line: the time, the process, the module and the formatted text.
void Write(const char* module, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Where the log goes: an empty path switches it off. Tests and the lookup use it.
void Configure(const std::string& path, uint64_t limitBytes);
// Forgets the configuration, so that the next hook looks it up again.
void Reset();
constexpr uint64_t kDefaultLimitBytes = 4096u * 1024u;
// A limit in KB as the settings give it; empty, bad or 0 gives the default.
uint64_t LimitFromText(const std::string& kb);

// What the platform half provides.
namespace platform {
// The configured file and limit text (environment first, then Farlow.INI).
void Lookup(std::string& path, std::string& limitKb);
// "YYYY-MM-DD HH:MM:SS.mmm" of the local time.
void Now(char (&out)[32]);
uint32_t ProcessId();
// The file's size in bytes, 0 when it does not exist.
uint64_t FileSize(const std::string& path);
// Appends text to the file (emptied first when afresh is set), creating it
// when needed. False when the file cannot be written.
bool Append(const std::string& path, const char* text, size_t size, bool afresh);
extern const char kLineEnd[];
}  // namespace platform

}  // namespace diag

// A hook: one line in the log while it is on.
#define DIAG_LOG(module, ...)                                  \
  do {                                                         \
    if (::diag::Enabled()) ::diag::Write(module, __VA_ARGS__); \
  } while (0)
