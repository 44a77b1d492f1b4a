// CSV files from spreadsheets as the table import reads them: every table of
// the project, in a model that has it. Any input must be imported or refused
// with a reason, never crash, and a refused import must leave the table as it was.
#include "core/project/tables.hpp"
#include "core/shell/language.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velmoran;

namespace {

constexpr int kTypes[] = {23, 4, 9, 103, 222, 400, 27};

std::string english(int i) {
    return shell::LanguageTable::builtin(i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view csv(reinterpret_cast<const char *>(data), size);
    for (const project::ExchangeTable &table : project::exchangeTables()) {
        for (int type : kTypes) {
            if (!project::tableFor(table, type))
                continue;
            auto model = project::documentType(table.document)->defaults(type);
            const std::string before = project::exportTable(table, *model, english);
            if (auto refused = project::importTable(table, *model, type, csv, english)) {
                if (refused->message.empty() || project::exportTable(table, *model, english) != before)
                    std::abort(); // a refusal without a reason, or one that changed the table
            } else {
                // What was imported exports and imports again.
                const std::string again = project::exportTable(table, *model, english);
                if (project::importTable(table, *model, type, again, english))
                    std::abort();
            }
            break; // one model per table
        }
    }
    return 0;
}
