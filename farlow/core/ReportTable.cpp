// The report table of the error reporter.
#include "farlow/core/ReportTable.h"

#include "hestrum/ResourceIds.h"

ReportEntry LookupReport(int16_t code) {
  const auto silent = ReportEntry{ReportKind::kSilent, 0, 0, false};
  const auto dialog = ReportEntry{ReportKind::kCommDialog, 0, 0, false};
  auto box = [](uint16_t caption, uint16_t message) { return ReportEntry{ReportKind::kMessage, caption, message, false}; };
  switch (code) {
    case 0:
    case -1004:  // progress cancelled
    case kStatusCancelled: return silent;
    case kStatusUnreadableFile: return box(IDS_CAPTION_UNREADABLE_FILE, IDS_MSG_UNREADABLE_FILE);
    case kStatusIllegalDate: return box(IDS_CAPTION_DATE_SETTING, IDS_MSG_ILLEGAL_DATE);
    case kStatusCommunication: return dialog;
    case kStatusMemoryFull: return box(IDS_CAPTION_MEMORY_FULL, IDS_MSG_NO_MEMORY_GET);
    case kStatusAlbumNameChars: return box(IDS_CAPTION_ALBUM_NAME, IDS_MSG_ALBUM_NAME);
    case kStatusWhiteBalanceRange: return box(IDS_CAPTION_OUT_OF_RANGE, IDS_MSG_WB_OUT_OF_RANGE);
    case kStatusNoSuchPicture: return box(0, IDS_MSG_NO_SUCH_PICTURE);
    case kStatusNoPictures: return box(0, IDS_MSG_NO_PICTURES);
    case -1026: return box(IDS_CAPTION_ALBUM_FULL, IDS_MSG_TOO_MANY_ALBUMS);
    case -1023:
    case -1016:
    case -1013:
    case -1006:
    case -1002:
    case -1001: return dialog;
    case -1022: return box(IDS_CAPTION_CAMERA_MEMORY_FULL, IDS_MSG_NO_MEMORY_TAKE);
    case -1011: return box(0, IDS_MSG_INSUFFICIENT_MEMORY);
    case -1009: return box(IDS_CAPTION_PROCESSING_ERROR, IDS_MSG_PROCESSING);
    case -1005: return box(0, IDS_MSG_NO_MEMORY_CARD);
    case -1025:
    case -1024:
    case -1021:
    case -1020:
    case -1019:
    case -1018:
    case -1017:
    case -1014:
    case -1010:
    case -1003:
    case -1000: return ReportEntry{ReportKind::kMessage, 0, IDS_MSG_UNEXPECTED, true};
    default: return silent;
  }
}

std::string FormatWithCode(std::string_view format, int code) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
      out += std::to_string(code);
      ++i;
    } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += format[i];
    }
  }
  if (out.size() > 255) out.resize(255);
  return out;
}
