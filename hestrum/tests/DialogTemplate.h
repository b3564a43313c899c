// Reads an extended dialog template (DLGTEMPLATEEX and its items) and the
// dialog initialisation data of a template from raw resource bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hestrum_test {

struct TemplateItem {
    uint32_t style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
    std::string className;  // predefined classes by name: Button, Edit, Static, ...
    std::string text;       // empty when the item has an ordinal title
};

struct DialogTemplate {
    uint32_t style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    int pointSize = 0;
    std::string typeface;
    std::vector<TemplateItem> items;
};

struct InitEntry {
    int control = 0;
    int message = 0;
    std::string text;
};

// Empty result when the bytes are not a whole extended template.
std::optional<DialogTemplate> parseDialogTemplate(const uint8_t* data, size_t size);
// Entries until the terminating zero; empty result when the data is cut short.
std::optional<std::vector<InitEntry>> parseDialogInit(const uint8_t* data, size_t size);

}  // namespace hestrum_test
