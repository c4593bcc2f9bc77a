#pragma once
// The item name table: the name of each item class and subtype, as the item
// screen shows it and as the item type picker lists it.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brimlo {

/// The name of subtype `itemSubtype` of class `itemClass`, or nullopt when
/// the table holds none: classes 4, 5, 11, 24 and those outside 0 to 28 name
/// nothing, and no class names a negative subtype. Books (class 7, subtypes 0
/// to 20) and paintings (class 13, subtypes 0 to 30) share one name each.
std::optional<std::string_view> FindItemName(std::int16_t itemClass, std::int16_t itemSubtype);

/// The names of the subtypes of `itemClass`, subtype 0 first and one name a
/// subtype, for the classes that name their subtypes one by one; empty for
/// books, paintings and the classes without names.
std::span<const std::string_view> ItemSubtypeNames(std::int16_t itemClass);

}  // namespace brimlo
