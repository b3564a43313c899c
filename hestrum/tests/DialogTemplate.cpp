// Extended dialog template and dialog initialisation data layouts.
#include "DialogTemplate.h"

#include "common/ByteOrder.h"

namespace hestrum_test {

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }

    uint16_t u16()
    {
        if (pos_ + 2 > size_) {
            ok_ = false;
            return 0;
        }
        uint16_t v = byteorder::LoadLe16(data_ + pos_);
        pos_ += 2;
        return v;
    }
    uint32_t u32()
    {
        uint32_t lo = u16();
        return lo | uint32_t(u16()) << 16;
    }
    int16_t s16() { return int16_t(u16()); }
    uint8_t u8()
    {
        if (pos_ + 1 > size_) {
            ok_ = false;
            return 0;
        }
        return data_[pos_++];
    }
    // A NUL-terminated UTF-16 string; non-ASCII code units become '?'.
    std::string wide()
    {
        std::string s;
        for (uint16_t c = u16(); ok_ && c != 0; c = u16())
            s.push_back(c < 0x80 ? char(c) : '?');
        return s;
    }
    // sz_Or_Ord: none, an ordinal (returned in `ordinal`), or a string.
    std::string nameOrOrdinal(int& ordinal)
    {
        ordinal = -1;
        uint16_t first = u16();
        if (first == 0x0000)
            return {};
        if (first == 0xFFFF) {
            ordinal = u16();
            return {};
        }
        pos_ -= 2;
        return wide();
    }
    void align4()
    {
        pos_ = (pos_ + 3) & ~size_t(3);
        if (pos_ > size_)
            ok_ = false;
    }
    void skip(size_t n)
    {
        if (pos_ + n > size_)
            ok_ = false;
        else
            pos_ += n;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

std::string predefinedClass(int ordinal)
{
    switch (ordinal) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return "#" + std::to_string(ordinal);
    }
}

constexpr uint32_t kSetFont = 0x40;  // DS_SETFONT

}  // namespace

std::optional<DialogTemplate> parseDialogTemplate(const uint8_t* data, size_t size)
{
    Reader r(data, size);
    if (r.u16() != 1 || r.u16() != 0xFFFF)
        return std::nullopt;
    DialogTemplate t;
    r.u32();  // help id
    t.exStyle = r.u32();
    t.style = r.u32();
    int count = r.u16();
    t.x = r.s16(), t.y = r.s16(), t.cx = r.s16(), t.cy = r.s16();
    int ord;
    r.nameOrOrdinal(ord);  // menu
    r.nameOrOrdinal(ord);  // class
    t.caption = r.wide();
    if (t.style & kSetFont) {
        t.pointSize = r.u16();
        r.u16(), r.u8(), r.u8();  // weight, italic, charset
        t.typeface = r.wide();
    }
    for (int i = 0; i < count && r.ok(); ++i) {
        r.align4();
        TemplateItem item;
        r.u32();  // help id
        item.exStyle = r.u32();
        item.style = r.u32();
        item.x = r.s16(), item.y = r.s16(), item.cx = r.s16(), item.cy = r.s16();
        item.id = int(int32_t(r.u32()));
        item.className = r.nameOrOrdinal(ord);
        if (ord >= 0)
            item.className = predefinedClass(ord);
        item.text = r.nameOrOrdinal(ord);
        r.skip(r.u16());  // creation data
        t.items.push_back(item);
    }
    if (!r.ok())
        return std::nullopt;
    return t;
}

std::optional<std::vector<InitEntry>> parseDialogInit(const uint8_t* data, size_t size)
{
    Reader r(data, size);
    std::vector<InitEntry> out;
    for (;;) {
        int control = r.u16();
        if (!r.ok())
            return std::nullopt;
        if (control == 0)
            return out;
        InitEntry e;
        e.control = control;
        e.message = r.u16();
        uint32_t len = r.u32();
        if (!r.ok() || len == 0 || r.pos() + len > size || data[r.pos() + len - 1] != 0)
            return std::nullopt;
        e.text.assign(reinterpret_cast<const char*>(data + r.pos()), len - 1);
        r.skip(len);
        out.push_back(e);
    }
}

}  // namespace hestrum_test
