// Names of the data groups, data argument types and messages the source knows.
#include "TripletNames.h"

#include <cstdio>

namespace glimmet {
namespace {

struct Name {
  uint32_t code;
  const char* text;
};

constexpr Name kGroups[] = {{0x0001, "DG_CONTROL"}, {0x0002, "DG_IMAGE"}, {0x0004, "DG_AUDIO"}};
constexpr Name kTypes[] = {
    {0x0000, "DAT_NULL"},         {0x0001, "DAT_CAPABILITY"},      {0x0002, "DAT_EVENT"},
    {0x0003, "DAT_IDENTITY"},     {0x0004, "DAT_PARENT"},          {0x0005, "DAT_PENDINGXFERS"},
    {0x0006, "DAT_SETUPMEMXFER"}, {0x0007, "DAT_SETUPFILEXFER"},   {0x0008, "DAT_STATUS"},
    {0x0009, "DAT_USERINTERFACE"}, {0x000a, "DAT_XFERGROUP"},      {0x0101, "DAT_IMAGEINFO"},
    {0x0102, "DAT_IMAGELAYOUT"},  {0x0103, "DAT_IMAGEMEMXFER"},    {0x0104, "DAT_IMAGENATIVEXFER"},
    {0x0105, "DAT_IMAGEFILEXFER"}, {0x0106, "DAT_CIECOLOR"},       {0x0107, "DAT_GRAYRESPONSE"},
    {0x0108, "DAT_RGBRESPONSE"},  {0x0109, "DAT_JPEGCOMPRESSION"}, {0x010a, "DAT_PALETTE8"}};
constexpr Name kMessages[] = {
    {0x0000, "MSG_NULL"},        {0x0001, "MSG_GET"},         {0x0002, "MSG_GETCURRENT"},
    {0x0003, "MSG_GETDEFAULT"},  {0x0004, "MSG_GETFIRST"},    {0x0005, "MSG_GETNEXT"},
    {0x0006, "MSG_SET"},         {0x0007, "MSG_RESET"},       {0x0008, "MSG_QUERYSUPPORT"},
    {0x0101, "MSG_XFERREADY"},   {0x0102, "MSG_CLOSEDSREQ"},  {0x0103, "MSG_CLOSEDSOK"},
    {0x0301, "MSG_OPENDSM"},     {0x0302, "MSG_CLOSEDSM"},    {0x0401, "MSG_OPENDS"},
    {0x0402, "MSG_CLOSEDS"},     {0x0403, "MSG_USERSELECT"},  {0x0501, "MSG_DISABLEDS"},
    {0x0502, "MSG_ENABLEDS"},    {0x0503, "MSG_ENABLEDSUIONLY"}, {0x0601, "MSG_PROCESSEVENT"},
    {0x0701, "MSG_ENDXFER"}};

template <size_t N>
std::string NameOf(const Name (&table)[N], uint32_t code) {
  for (const Name& n : table)
    if (n.code == code) return n.text;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04x", static_cast<unsigned>(code));
  return hex;
}

}  // namespace

std::string TripletText(uint32_t dg, uint16_t dat, uint16_t msg) {
  return NameOf(kGroups, dg) + "/" + NameOf(kTypes, dat) + "/" + NameOf(kMessages, msg);
}

}  // namespace glimmet
