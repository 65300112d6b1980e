#pragma once
// The journal of a family switch: which new files (waiting in the temporary folder) replace the table's
// files, and which old files go because the new family lacks them (a dropped index's files). Its existence
// in the engine folder is the commit point of a save. The text form ends with an "end" line, so a journal
// cut short is recognised and never acted on.

#include <optional>
#include <string>
#include <vector>

namespace bde {

struct Journal {
    std::vector<std::string> newFiles;    // file names, moved from the temporary folder into the table folder
    std::vector<std::string> staleFiles;  // file names removed from the table folder

    std::string text() const;
    static std::optional<Journal> parse(const std::string& text);  // no value for anything but a whole journal
};

} // namespace bde
