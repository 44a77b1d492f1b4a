// velmoran-cli profile: the product profile and step layout of a model.

#include "cli/cli.hpp"
#include "core/shell/profile.hpp"

namespace velmoran::cli {

int cmdProfile(Context &ctx) {
    if (!ctx.args.empty())
        return usage("profile takes no arguments");
    // Both the profile and the layout come from the product type in the context. The command takes
    // nothing else.
    auto p = shell::profileFor(ctx.productType);
    // The programmable unit is shown as it looks without communication settings.
    shell::StepLayout layout = shell::stepLayout(ctx.productType, std::nullopt);
    if (ctx.json) {
        json::Value steps = json::Value::array();
        // Each layout row becomes an array of button names, so "steps" is an array of arrays in
        // row order.
        for (const auto &row : layout.rows) {
            json::Value r = json::Value::array();
            for (auto b : row)
                r.push(std::string(shell::buttonName(b)));
            steps.push(std::move(r));
        }
        json::Value o = json::Value::object();
        o.add("product_type", ctx.productType);
        o.add("family", std::string(shell::familyName(p->family)));
        o.add("software_code", p->softwareCode);
        o.add("hardware_code", p->hardwareCode);
        o.add("document_code", p->documentCode);
        o.add("function_text", p->functionText);
        o.add("description_line", p->descriptionLine);
        o.add("software_version", p->softwareVersion);
        o.add("window_title", p->windowTitle);
        o.add("steps", std::move(steps));
        // The number of leading rows that carry a step label.
        o.add("step_labels", layout.stepLabels);
        o.add("tools_row", layout.toolsRow);
        printJson(o);
        return kOk;
    }
    std::cout << "Product type:     " << ctx.productType << " (" << shell::familyName(p->family) << ")\n"
              << "Software code:    " << p->softwareCode << "\n"
              << "Hardware code:    " << p->hardwareCode << "\n"
              << "Document code:    " << p->documentCode << "\n"
              << "Function:         " << p->functionText << "\n"
              << "Description line: " << p->descriptionLine << "\n"
              << "Software version: " << p->softwareVersion << "\n"
              << "Window title:     " << p->windowTitle << "\n"
              << "Steps:\n";
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        // The first stepLabels rows are labelled Step 1, Step 2 and so on. Later rows get six
        // spaces so the colons line up. For example, with stepLabels 3 and four rows, the fourth
        // row has no label.
        std::cout << "  " << (int(r) < layout.stepLabels ? "Step " + std::to_string(r + 1) : "      ")
                  << ": ";
        for (std::size_t i = 0; i < layout.rows[r].size(); ++i)
            std::cout << (i ? ", " : "") << shell::buttonName(layout.rows[r][i]);
        std::cout << "\n";
    }
    std::cout << "Tools row:        " << (layout.toolsRow ? "yes" : "no") << "\n";
    return kOk;
}

} // namespace velmoran::cli
