#include "core/bacnet/object_types.hpp"

#include "core/common/field.hpp"

#include <vector>

namespace velmoran::bacnet {

namespace {

const std::vector<std::string_view> &names() {
    static const std::vector<std::string_view> n = [] {
        std::vector<std::string_view> v;
        for (const ObjectType &t : kObjectTypes)
            v.push_back(t.name);
        return v;
    }();
    return n;
}

} // namespace

const ObjectType *objectTypeNamed(std::string_view cell) {
    std::optional<std::size_t> i = field::matchChoice(names(), cell, field::Match::IgnoreCase);
    return i ? &kObjectTypes[*i] : nullptr;
}

const ObjectType *offeredType(std::string_view cell, bool write) {
    const ObjectType *t = objectTypeNamed(cell);
    return t && (write ? t->inWrite : t->inRead) ? t : nullptr;
}

} // namespace velmoran::bacnet
