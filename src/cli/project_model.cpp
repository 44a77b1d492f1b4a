// The model check every command on a project runs first.

#include "cli/cli.hpp"
#include "core/project/model.hpp"

namespace velmoran::cli {

int refuseOtherModel(const Context &ctx, const std::filesystem::path &project) {
    if (auto refused = project::otherModelRefusal(project, ctx.productType))
        return dataError(ctx, *refused + " Give --product-type with the project's model to work on it.");
    return kOk;
}

} // namespace velmoran::cli
