// The combo-box lists of the dialog templates as dialog initialisation
// data: for each text, the control id (16 bits), CB_ADDSTRING (16 bits),
// the text's length with its terminator (32 bits) and the text; a 16-bit
// zero ends the list.
#include "Art.h"

namespace art {

namespace {

constexpr uint16_t kAddString = 0x0403;

struct ComboList {
    int control;
    std::vector<const char*> items;
};

std::vector<uint8_t> encode(const std::vector<ComboList>& lists)
{
    std::vector<uint8_t> b;
    auto put16 = [&](unsigned v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
    for (const ComboList& l : lists)
        for (const char* text : l.items) {
            std::string s = text;
            put16(unsigned(l.control));
            put16(kAddString);
            uint32_t len = uint32_t(s.size() + 1);
            put16(len & 0xFFFF), put16(len >> 16);
            b.insert(b.end(), s.begin(), s.end());
            b.push_back(0);
        }
    put16(0);
    return b;
}

}  // namespace

std::vector<DialogInit> dialogInits()
{
    const std::vector<const char*> minutes = {"1 minute", "2 minutes"};
    return {
        {142, encode({{400, {"9600", "19200", "38400", "57600", "115200", "230400"}}})},
        {145, encode({{300, {"- 2.0 EV", "- 1.5 EV", "- 1.0 EV", "- 0.5 EV", "No Compensation", "+0.5 EV",
                             "+1.0 EV", "+1.5 EV", "+2.0 EV"}},
                      {700, {"OFF", "1/500 sec.", "1/430 sec.", "1/380 sec.", "1/330 sec.", "1/300 sec.",
                             "1/250 sec.", "1/225 sec.", "1/125 sec.", "1/60 sec.", "1/30 sec.", "1/15 sec.",
                             "1/8 sec.", "1/4 sec.", "1/2 sec.", "1 sec.", "2 sec.", "4 sec.", "8 sec.",
                             "16 sec."}}})},
        {146, encode({{201, {"37mm", "46mm", "61mm", "77mm", "92mm", "100mm", "111mm"}},
                      {200, minutes},
                      {300, minutes},
                      {400, {"cm", "inches"}},
                      {500, {"dd/mm/yy", "mm/dd/yy", "yy/mm/dd"}},
                      {501, {"12 hour", "24 hour"}},
                      {600, {"Auto", "Fill", "Off"}}})},
    };
}

}  // namespace art
