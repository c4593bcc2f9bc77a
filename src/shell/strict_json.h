#pragma once
// A JSON text read strictly: a key given twice in one object is an error,
// and every error says where it is, by line and column.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brimlo {

/// Objects keep their keys in the order the text gives them.
using Json = nlohmann::ordered_json;

struct StrictJson {
  /// The document, when the text is well-formed JSON.
  std::optional<Json> value;
  /// Otherwise what is wrong and where: "line 3, column 11: ...".
  std::string error;
};

/// Takes an element of an array that is a member of the document's object:
/// the member's key, the element's index and the element.
using ElementHandler = std::function<void(const std::string& key, std::size_t index, Json&& element)>;

/// Reads text as one JSON value (a UTF-8 byte-order mark before it is
/// skipped). Lines and columns count from 1; a column counts bytes.
///
/// With a handler, each element of an array that is a member of the
/// document's object ("items": [...]) goes to it as soon as it is read,
/// and the array stays empty in the value: a document of a hundred thousand
/// records is then never one tree. The handler is not called again after a
/// syntax error, and the result is then the error.
///
/// A member of an object whose key ends in droppedSuffix (when it is not
/// empty) is read like any other but left out of the value; a key given
/// twice among such members is not told.
StrictJson ParseStrictJson(std::string_view text, const ElementHandler& handler = {},
                           std::string_view droppedSuffix = {});

}  // namespace brimlo
