#pragma once
// A JSON text read strictly: a key given twice in one object is an error,
// and every error says where it is, by line and column.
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

/// Reads text as one JSON value (a UTF-8 byte-order mark before it is
/// skipped). Lines and columns count from 1; a column counts bytes.
StrictJson ParseStrictJson(std::string_view text);

}  // namespace brimlo
