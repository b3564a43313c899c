// What the error reporter shows for each status: nothing, the Communication
// Error dialog, or a message box with a caption and a message string.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Farlow's own status codes (Norrik's share -1000 to -1026).
constexpr int16_t kStatusCancelled = -1100;      // the user cancelled or declined
constexpr int16_t kStatusNoPictures = -1101;     // the camera holds no picture
constexpr int16_t kStatusNoSuchPicture = -1102;
constexpr int16_t kStatusWhiteBalanceRange = -1103;
constexpr int16_t kStatusAlbumNameChars = -1104;
constexpr int16_t kStatusMemoryFull = -1105;
constexpr int16_t kStatusCommunication = -1106;
constexpr int16_t kStatusIllegalDate = -1107;
constexpr int16_t kStatusUnreadableFile = -1108;

enum class ReportKind { kSilent, kCommDialog, kMessage };

struct ReportEntry {
  ReportKind kind;
  uint16_t captionId;  // 0: the standard caption (string 57800)
  uint16_t messageId;
  bool withCode;       // the message is a format that takes the code
};

ReportEntry LookupReport(int16_t code);

// Puts the code into a message format: each "%d" becomes the code as a
// signed decimal and "%%" a percent sign; any other "%" stays as it is. The
// result is cut to 255 characters, as into a 256-byte buffer.
std::string FormatWithCode(std::string_view format, int code);
