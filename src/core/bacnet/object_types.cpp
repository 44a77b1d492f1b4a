/*
 * Finds an object type in kObjectTypes by cell text, ignoring letter case, and narrows the match
 * to the types the read or write table offers.
 */
#include "core/bacnet/object_types.hpp"

#include "core/common/field.hpp"

namespace velmoran::bacnet {

const ObjectType *objectTypeNamed(std::string_view cell) {
    return field::matchEntry<ObjectType>(kObjectTypes, cell, field::Match::IgnoreCase);
}

const ObjectType *offeredType(std::string_view cell, bool write) {
    const ObjectType *t = objectTypeNamed(cell);
    return t && (write ? t->inWrite : t->inRead) ? t : nullptr;
}

} // namespace velmoran::bacnet
