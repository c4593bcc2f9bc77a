#include "shell/save_document.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "character/advantages.h"
#include "character/player_info.h"
#include "character/save_game_variables.h"
#include "character/skill_names.h"
#include "console/cp437.h"
#include "console/screen_kit.h"
#include "enchantments/enchantment_descriptions.h"
#include "items/item_attributes.h"
#include "items/item_browser.h"
#include "items/item_classes.h"
#include "pictures/picture_names.h"
#include "shell/strict_json.h"

namespace brimlo {
namespace {

// ---------------------------------------------------------------------------
// Texts. A record's text is bytes of the DOS code page; the document holds
// each as the glyph the screen shows for it, so that it reads as on the
// screen, with two exceptions that keep every byte apart: a zero byte is
// U+0000 (written \u0000) and byte 255, a blank on the screen like the
// space, is the no-break space U+00A0.

// The glyph of the byte as the document writes it: the screen's, but for
// bytes 0 and 255.
std::string_view DocumentGlyph(std::uint8_t byte) {
  if (byte == 0) return std::string_view("\0", 1);
  if (byte == 0xFF) return "\xC2\xA0";  // U+00A0
  return Cp437Glyph(byte);
}

std::string DocumentText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) text += DocumentGlyph(static_cast<std::uint8_t>(c));
  return text;
}

// The byte whose document glyph is the character (one UTF-8 character), if any.
std::optional<std::uint8_t> ByteOfGlyph(std::string_view character) {
  if (character.size() == 1 && character[0] >= 0x20 && character[0] < 0x7F) {
    return static_cast<std::uint8_t>(character[0]);
  }
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    if (DocumentGlyph(static_cast<std::uint8_t>(byte)) == character) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

// The bytes of a document's text (well-formed UTF-8: the parser takes no
// other); or, when a character has no byte, nothing and that character in `bad`.
std::optional<std::string> SaveBytes(std::string_view text, std::string& bad) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view character = text.substr(at, length);
    at += length;
    const std::optional<std::uint8_t> byte = ByteOfGlyph(character);
    if (!byte) {
      bad = std::string(character);
      return std::nullopt;
    }
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

/// What a text field takes when it is changed: at most `width` bytes,
/// and only 32 to 126 (a record's name, which the record search must find
/// again, and which may not be empty) or 32 to 254 (a class name).
struct TextRule {
  std::size_t width;
  bool isName;
};
constexpr TextRule kCharacterName{20, true};
constexpr TextRule kClassName{14, false};
constexpr TextRule kItemName{32, true};

// ---------------------------------------------------------------------------
// The fields of each kind of record, in screen order: one walk that a
// visitor takes to write the document, to read it back, and to list the
// names it has. A visitor has
//   Number(key, field)                 an integer field
//   Text(key, field, rule)             a text field
//   Note(key, text)                    a name beside a coded field (text() gives it)
//   Numbers(key, span)                 an array of integer fields
//   Notes(key, count, text)            the names beside them (text(i))
//   NamedNumbers(key, names, field)    an object of integer fields (field(i))
// The walks take the record as const to write it out, as mutable to edit it.

std::string SnakeCase(std::string_view label) {
  std::string key;
  for (const char c : label) {
    if (c >= 'A' && c <= 'Z') {
      key += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      key += c;
    } else if (c == '&') {
      key += "and";
    } else if (c == ' ' || c == '-') {
      if (!key.empty() && key.back() != '_') key += '_';
    }
  }
  while (!key.empty() && key.back() == '_') key.pop_back();
  return key;
}

// "lockpicking", "short_blade": the skills by name, in skill-number order.
const std::vector<std::string>& SkillKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> names;
    for (const std::string_view name : SkillNames) names.push_back(SnakeCase(name));
    return names;
  }();
  return keys;
}

// "resistances", "mischellaneous_set_1": the advantage sets by their
// lines on the set screen (after the key), in screen order.
const std::vector<std::string>& AdvantageKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> names;
    for (std::size_t set = 0; set < kAdvantageSetCount; ++set) {
      const std::string_view line = AdvantageSetAt(set).line;
      names.push_back(SnakeCase(line.substr(line.find_first_not_of(' ', 2))));
    }
    return names;
  }();
  return keys;
}

std::string Named(std::span<const std::string_view> names, std::size_t code) {
  return std::string(NameOrUnknown(names, code));
}

template <typename Visitor, typename Record>
void WalkCharacter(Visitor& v, Record& r) {
  v.Text("name", r.name, kCharacterName);
  v.Text("class_name", r.className, kClassName);
  v.Number("race", r.race);
  v.Note("race_text", [&] { return Named(RaceNames, r.race); });
  v.Number("second_race", r.secondRace);
  v.Note("second_race_text", [&] { return Named(RaceNames, r.secondRace); });
  v.Number("sex", r.sex);
  v.Note("sex_text", [&] { return std::string(SexNames[r.sex % 2]); });
  v.Number("face_number", r.faceNumber);
  v.Number("speed_setting", r.speedSetting);
  v.Note("speed_setting_text", [&] { return Named(SpeedNames, r.speedSetting); });
  v.Number("level_up_modifier", r.levelUpModifier);
  v.Number("hit_points_at_level_up", r.hitPointsAtLevelUp);
  v.Number("rep_with_underworld", r.reputation[0]);
  v.Number("rep_with_nobility", r.reputation[1]);
  v.Number("rep_with_scholars", r.reputation[2]);
  v.Number("rep_with_merchants", r.reputation[3]);
  v.Number("rep_with_commoners", r.reputation[4]);
  static constexpr std::array<std::string_view, 8> kAttributes = {
      "strength", "intelligence", "willpower", "agility", "endurance", "personality", "speed", "luck"};
  static constexpr std::array<std::string_view, 8> kBaseAttributes = {
      "base_strength",  "base_intelligence", "base_willpower", "base_agility",
      "base_endurance", "base_personality",  "base_speed",     "base_luck"};
  for (std::size_t i = 0; i < kAttributes.size(); ++i) v.Number(kAttributes[i], r.attributes[i]);
  for (std::size_t i = 0; i < kBaseAttributes.size(); ++i) v.Number(kBaseAttributes[i], r.baseAttributes[i]);
  const auto skillName = [&](std::size_t first) {
    return [&r, first](std::size_t i) { return Named(SkillNames, r.importantSkills[first + i]); };
  };
  v.Numbers("primary_skills", std::span(r.importantSkills).subspan(0, 3));
  v.Notes("primary_skills_text", 3, skillName(0));
  v.Numbers("major_skills", std::span(r.importantSkills).subspan(3, 3));
  v.Notes("major_skills_text", 3, skillName(3));
  v.Numbers("minor_skills", std::span(r.importantSkills).subspan(6, 6));
  v.Notes("minor_skills_text", 6, skillName(6));
  v.NamedNumbers("skills", SkillKeys(), [&](std::size_t i) -> auto& { return r.skills[i].value; });
  v.NamedNumbers("skill_use_counters", SkillKeys(), [&](std::size_t i) -> auto& { return r.skills[i].useCounter; });
  v.NamedNumbers("advantages", AdvantageKeys(), [&](std::size_t i) -> auto& {
    return r.advantageFlags[static_cast<std::size_t>(AdvantageSetAt(i).byteIndex)];
  });
  v.Number("current_hit_points", r.currentHitPoints);
  v.Number("base_hit_points", r.baseHitPoints);
  v.Number("max_hit_points", r.maxHitPoints);
  v.Number("magic_points", r.magicPoints);
  v.Number("fatigue", r.fatigue);
  v.Number("level", r.level);
  v.Number("transportation", r.transportation);
  v.Note("transportation_text", [&] { return Named(TransportNames, r.transportation); });
  v.Number("gold", r.gold);
  v.Number("x_location", r.locationX);
  v.Number("y_location", r.locationY);
  v.Number("z_location", r.locationZ);
}

template <typename Visitor, typename Record>
void WalkItem(Visitor& v, Record& r) {
  v.Text("name", r.name, kItemName);
  v.Number("item_class", r.itemClass);
  v.Number("item_subtype", r.itemSubtype);
  v.Note("item_type_text", [&] {
    ItemTypeNameBuffer spare;
    return std::string(ItemTypeName(r.itemClass, r.itemSubtype, spare));
  });
  v.Number("picture_group", r.pictureGroup);
  v.Number("picture_index", r.pictureIndex);
  v.Note("picture_text", [&] { return PictureText(r.pictureIndex, r.pictureGroup); });
  v.Number("quality", r.quality);
  v.Number("max_quality", r.maxQuality);
  v.Number("id_byte", r.idByte);
  v.Note("id_byte_text", [&] { return std::string(MagicTypeText(r.idByte)); });
  v.Number("material", r.material);
  v.Note("material_text", [&] { return Named(MaterialNames, r.material); });
  v.Number("armor_type", r.armorType);
  v.Note("armor_type_text", [&] { return Named(ArmorTypeNames, r.armorType); });
  v.Number("color", r.color);
  v.Number("weight", r.weight);
  v.Number("enchantment_points", r.enchantPoints);
  v.Number("value", r.itemValue);
  v.Numbers("enchantments", std::span(r.enchantments).subspan(0));
  v.Notes("enchantments_text", r.enchantments.size(), [&](std::size_t i) { return EnchantmentText(r.enchantments[i]); });
}

// The keys every record of a kind starts with, before its fields.
constexpr std::array<std::string_view, 1> kPlayerLead = {"at"};
constexpr std::array<std::string_view, 3> kItemLead = {"number", "at", "owner_text"};
constexpr std::array<std::string_view, 2> kMonsterLead = {"number", "at"};

// Lists a walk's keys: the fields, and the notes (which a document may
// hold and which are not read).
struct KeyList {
  std::vector<std::string> fields;
  std::vector<std::string> notes;

  template <typename T>
  void Number(std::string_view key, const T&) { fields.emplace_back(key); }
  template <typename T>
  void Text(std::string_view key, const T&, const TextRule&) { fields.emplace_back(key); }
  template <typename Get>
  void Note(std::string_view key, Get) { notes.emplace_back(key); }
  template <typename T>
  void Numbers(std::string_view key, std::span<T>) { fields.emplace_back(key); }
  template <typename Get>
  void Notes(std::string_view key, std::size_t, Get) { notes.emplace_back(key); }
  template <typename At>
  void NamedNumbers(std::string_view key, const std::vector<std::string>&, At) { fields.emplace_back(key); }
};

KeyList KeysOf(std::span<const std::string_view> lead) {
  KeyList list;
  for (const std::string_view key : lead) list.notes.emplace_back(key);
  return list;
}

const KeyList& CharacterKeys(bool isPlayer) {
  static const KeyList playerKeys = [] {
    KeyList list = KeysOf(kPlayerLead);
    const CharacterRecord record{};
    WalkCharacter(list, record);
    return list;
  }();
  static const KeyList monsterKeys = [] {
    KeyList list = KeysOf(kMonsterLead);
    const CharacterRecord record{};
    WalkCharacter(list, record);
    return list;
  }();
  return isPlayer ? playerKeys : monsterKeys;
}

const KeyList& ItemKeys() {
  static const KeyList keys = [] {
    KeyList list = KeysOf(kItemLead);
    const ItemRecord record{};
    WalkItem(list, record);
    return list;
  }();
  return keys;
}

// ---------------------------------------------------------------------------
// Export: each record an object of exactly its keys' size.

class ExportFields {
 public:
  ExportFields(Json::object_t& members) : members_(members) {}  // NOLINT: the object written into

  template <typename T>
  void Number(std::string_view key, const T& value) {
    Add(key, Json(value));
  }
  template <typename T>
  void Text(std::string_view key, const T& value, const TextRule&) {
    Add(key, Json(DocumentText(value)));
  }
  template <typename Get>
  void Note(std::string_view key, Get text) {
    Add(key, Json(DocumentText(text())));
  }
  template <typename T>
  void Numbers(std::string_view key, std::span<T> values) {
    Json array = Json::array();
    auto& items = array.get_ref<Json::array_t&>();
    items.reserve(values.size());
    for (const T value : values) items.emplace_back(value);
    Add(key, std::move(array));
  }
  template <typename Get>
  void Notes(std::string_view key, std::size_t count, Get text) {
    Json array = Json::array();
    auto& items = array.get_ref<Json::array_t&>();
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) items.emplace_back(DocumentText(text(i)));
    Add(key, std::move(array));
  }
  template <typename At>
  void NamedNumbers(std::string_view key, const std::vector<std::string>& names, At field) {
    Json object = Json::object();
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) members.emplace_back(names[i], Json(field(i)));
    Add(key, std::move(object));
  }

  void Add(std::string_view key, Json&& value) { members_.emplace_back(std::string(key), std::move(value)); }

 private:
  Json::object_t& members_;
};

Json RecordObject(const KeyList& keys, Json::object_t*& members) {
  Json object = Json::object();
  members = &object.get_ref<Json::object_t&>();
  members->reserve(keys.fields.size() + keys.notes.size());
  return object;
}

// Writes the document as the library's dump would write it whole (two
// spaces an indent, or one line), a record at a time: a list of a hundred
// thousand records is never a tree of its own.
class DocumentWriter {
 public:
  DocumentWriter(bool compact, const DocumentSink& write) : compact_(compact), write_(write) { out_ += '{'; }

  // A member of the document's object.
  void Member(std::string_view key, const Json& value) {
    StartMember(key);
    Append(value, 1);
  }
  // A member that is a list of records, written one by one by put(*this).
  template <typename Put>
  void ListMember(std::string_view key, std::size_t count, Put put) {
    StartMember(key);
    out_ += '[';
    if (count == 0) {
      out_ += ']';
      return;
    }
    firstElement_ = true;
    put(*this);
    if (!compact_) out_ += "\n  ";
    out_ += ']';
  }
  void Element(const Json& value) {
    if (!firstElement_) out_ += ',';
    firstElement_ = false;
    if (!compact_) out_ += "\n    ";
    Append(value, 2);
    if (out_.size() >= kPartSize) {
      write_(out_);
      out_.clear();
    }
  }
  void Finish() {
    out_ += compact_ ? "}\n" : "\n}\n";
    write_(out_);
  }

 private:
  void StartMember(std::string_view key) {
    if (!firstMember_) out_ += ',';
    firstMember_ = false;
    if (!compact_) out_ += "\n  ";
    out_ += Json(std::string(key)).dump();
    out_ += compact_ ? ":" : ": ";
  }
  // The value's own dump, each of its lines after the first indented to
  // its depth (a text in JSON holds no line end of its own).
  void Append(const Json& value, int depth) {
    const std::string text = value.dump(compact_ ? -1 : 2);
    if (compact_) {
      out_ += text;
      return;
    }
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
      out_.append(text, from, end + 1 - from);
      out_ += indent;
    }
    out_.append(text, from, std::string::npos);
  }

  static constexpr std::size_t kPartSize = std::size_t{1} << 20;

  bool compact_;
  const DocumentSink& write_;
  std::string out_;  // what is not yet written
  bool firstMember_ = true;
  bool firstElement_ = true;
};

template <typename Record, typename Walk>
void ExportList(DocumentWriter& writer, std::string_view key, const FoundRecordList<Record>& list,
                const KeyList& keys, Walk walk) {
  writer.ListMember(key, list.nodes.size() - 2, [&](DocumentWriter& into) {
    std::int64_t number = 0;
    for (auto node = std::next(list.nodes.begin()); node != std::prev(list.nodes.end()); ++node) {
      Json::object_t* members = nullptr;
      const Json object = RecordObject(keys, members);
      ExportFields fields(*members);
      fields.Add("number", Json(++number));
      fields.Add("at", Json(node->key));
      walk(fields, node->record.Shown());
      into.Element(object);
    }
  });
}

// ---------------------------------------------------------------------------
// Import.

class Problems {
 public:
  void Add(std::string problem) {
    if (shown_.size() < kShownProblems) shown_.push_back(std::move(problem));
    ++count_;
  }
  bool Any() const { return count_ > 0; }
  std::size_t Count() const { return count_; }
  const std::vector<std::string>& Shown() const { return shown_; }

 private:
  std::vector<std::string> shown_;
  std::size_t count_ = 0;
};

// A key of the document as a path names it: as it stands when it is one
// the document's own keys could be (a-z, 0-9, "_"), else as a JSON string
// in ASCII, so that no key can break a message's line or drive the terminal.
std::string PathKey(const std::string& key) {
  const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
  return plain ? key : Json(key).dump(-1, ' ', true);
}

// The value as the document gives it, for a message: a text in quotes, a
// container by its kind.
std::string Shown(const Json& value) {
  if (value.is_object()) return "an object";
  if (value.is_array()) return "an array";
  return value.dump();
}

// The value as an integer from low to high; otherwise a problem at the
// field's path (path() gives it: it is only made for a problem).
template <typename MakePath>
std::optional<std::int64_t> IntegerIn(const Json& value, std::int64_t low, std::int64_t high, MakePath path,
                                      Problems& problems) {
  std::optional<std::int64_t> number;
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue <= static_cast<std::uint64_t>(high)) number = static_cast<std::int64_t>(unsignedValue);
  } else if (value.is_number_integer()) {
    const auto signedValue = value.get<std::int64_t>();
    if (signedValue >= low && signedValue <= high) number = signedValue;
  } else {
    problems.Add(path() + ": " + Shown(value) + " is not an integer");
    return std::nullopt;
  }
  if (!number) {
    problems.Add(path() + ": " + value.dump() + " is outside " + std::to_string(low) + " to " + std::to_string(high));
  }
  return number;
}

template <typename T, typename MakePath>
std::optional<std::int64_t> IntegerFor(const Json& value, MakePath path, Problems& problems) {
  return IntegerIn(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), path, problems);
}

// Reads one record's object into a copy of the record: each value is
// checked, and each one that differs from the record's is set and told.
class ImportFields {
 public:
  ImportFields(const Json::object_t& given, std::string path, Problems& problems, std::vector<std::string>& changes)
      : given_(given), path_(std::move(path)), problems_(problems), changes_(changes) {}

  template <typename T>
  void Number(std::string_view key, T& field) {
    if (const Json* value = Take(key)) SetNumber(*value, [&] { return Path(key); }, field);
  }
  template <typename T>
  void Text(std::string_view key, T& field, const TextRule& rule) {
    const Json* value = Take(key);
    if (!value) return;
    const std::string path = Path(key);
    if (!value->is_string()) {
      problems_.Add(path + ": " + Shown(*value) + " is not a text");
      return;
    }
    const auto& text = value->get_ref<const std::string&>();
    std::string bad;
    const std::optional<std::string> bytes = SaveBytes(text, bad);
    if (!bytes) {
      problems_.Add(path + ": " + Json(bad).dump() + " is not a character of the DOS screen");
      return;
    }
    const std::string_view current = field;
    // The text as loaded is always taken back, whatever it holds.
    if (*bytes == current) return;
    if (rule.isName && bytes->empty()) {
      problems_.Add(path + ": a name may not be empty");
      return;
    }
    if (bytes->size() > rule.width) {
      problems_.Add(path + ": " + value->dump() + " is longer than " + std::to_string(rule.width) + " characters");
      return;
    }
    const std::uint8_t highest = rule.isName ? 126 : 254;
    for (const char c : *bytes) {
      const auto byte = static_cast<std::uint8_t>(c);
      if (byte < 32 || byte > highest) {
        problems_.Add(path + ": " + Json(DocumentText(std::string(1, c))).dump() + " (byte " + std::to_string(byte) +
                      ") is not taken in " +
                      (rule.isName ? "a name" : "this field"));
        return;
      }
    }
    changes_.push_back(path + ": " + Json(DocumentText(current)).dump() + " -> " + value->dump());
    field = *bytes;
  }
  template <typename Get>
  void Note(std::string_view, Get) {}
  template <typename T>
  void Numbers(std::string_view key, std::span<T> fields) {
    const Json* value = Take(key);
    if (!value) return;
    const std::string path = Path(key);
    if (!value->is_array() || value->size() != fields.size()) {
      // An array of another length is told by its length.
      const std::string given =
          value->is_array()
              ? "an array of " + std::to_string(value->size()) + (value->size() == 1 ? " value" : " values")
              : Shown(*value);
      problems_.Add(path + ": " + given + " is not an array of " + std::to_string(fields.size()) + " numbers");
      return;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      SetNumber((*value)[i], [&] { return path + "[" + std::to_string(i) + "]"; }, fields[i]);
    }
  }
  template <typename Get>
  void Notes(std::string_view, std::size_t, Get) {}
  template <typename At>
  void NamedNumbers(std::string_view key, const std::vector<std::string>& names, At field) {
    const Json* value = Take(key);
    if (!value) return;
    const std::string path = Path(key);
    if (!value->is_object()) {
      problems_.Add(path + ": " + Shown(*value) + " is not an object");
      return;
    }
    for (const auto& entry : value->get_ref<const Json::object_t&>()) {
      const std::string& name = entry.first;  // a lambda below takes it: no structured binding
      const Json& member = entry.second;
      const auto known = std::find(names.begin(), names.end(), name);
      if (known == names.end()) {
        problems_.Add(path + "." + PathKey(name) + ": there is no such field");
      } else {
        SetNumber(member, [&] { return path + "." + name; }, field(static_cast<std::size_t>(known - names.begin())));
      }
    }
  }

  /// Tells each key of the object that is not one of keys.
  void RequireKnown(const KeyList& keys) const {
    if (taken_ == given_.size()) return;
    for (const auto& member : given_) {
      const std::string& key = member.first;
      if (std::find(keys.fields.begin(), keys.fields.end(), key) == keys.fields.end() &&
          std::find(keys.notes.begin(), keys.notes.end(), key) == keys.notes.end()) {
        problems_.Add(path_ + "." + PathKey(key) + ": there is no such field");
      }
    }
  }

 private:
  // The object's value of key. The search starts after the key found
  // last: a document as exported lists them in the walk's order.
  const Json* Take(std::string_view key) {
    const std::size_t count = given_.size();
    for (std::size_t step = 0; step < count; ++step) {
      const std::size_t i = (next_ + step) % count;
      const auto& member = *(given_.begin() + static_cast<std::ptrdiff_t>(i));
      if (member.first == key) {
        ++taken_;
        next_ = i + 1;
        return &member.second;
      }
    }
    return nullptr;
  }
  std::string Path(std::string_view key) const { return path_ + "." + std::string(key); }

  template <typename MakePath, typename T>
  void SetNumber(const Json& value, MakePath path, T& field) {
    const std::optional<std::int64_t> number = IntegerFor<T>(value, path, problems_);
    if (!number || *number == field) return;
    changes_.push_back(path() + ": " + std::to_string(field) + " -> " + std::to_string(*number));
    field = static_cast<T>(*number);
  }

  const Json::object_t& given_;
  std::string path_;
  Problems& problems_;
  std::vector<std::string>& changes_;
  std::size_t taken_ = 0;  // keys of the object a field has read
  std::size_t next_ = 0;   // where the next search starts
};

// The record a document's object names by its "at", in a list in file
// order; the list's end when it names none.
template <typename Record>
auto RecordAt(FoundRecordList<Record>& list, std::int64_t at) {
  const auto first = std::next(list.nodes.begin());
  const auto last = std::prev(list.nodes.end());
  const auto found = std::lower_bound(first, last, at, [](const auto& node, std::int64_t key) { return node.key < key; });
  return found != last && found->key == at ? found : list.nodes.end();
}

// Reads a document into the records: the lists' records as the parser
// hands them over, then the rest of the document. Edits are staged, and
// the records take them only when no problem was found anywhere.
class DocumentReader {
 public:
  explicit DocumentReader(SaveRecords& records) : records_(records) {}

  // An element of a list of the document, as soon as it is read.
  void Element(const std::string& key, std::size_t index, const Json& element) {
    if (key == "items") {
      ReadRecord(element, "items", index, "item", records_.items, itemsNamed_, ItemKeys(), items_,
                 [](ImportFields& fields, ItemRecord& r) { WalkItem(fields, r); });
    } else if (key == "monsters") {
      ReadRecord(element, "monsters", index, "monster", records_.monsters, monstersNamed_, CharacterKeys(false),
                 monsters_, [](ImportFields& fields, CharacterRecord& r) { WalkCharacter(fields, r); });
    }
  }

  // The document, its lists already read (and now empty), then the result.
  DocumentEdits Finish(const Json& document) {
    ReadTop(document);
    DocumentEdits edits;
    // A document of another format is told by that alone: its fields would
    // only add problems that are not its own.
    const std::vector<const Problems*> told =
        header_.Any() ? std::vector<const Problems*>{&header_} : std::vector<const Problems*>{&player_, &lists_};
    for (const Problems* problems : told) {
      edits.problemCount += problems->Count();
      for (const std::string& problem : problems->Shown()) {
        if (edits.problems.size() < kShownProblems) edits.problems.push_back(problem);
      }
    }
    if (edits.problemCount > 0) return edits;
    edits.changes = std::move(playerChanges_);
    edits.changes.insert(edits.changes.end(), listChanges_.begin(), listChanges_.end());
    if (playerRecord_) records_.player.record.Edited() = std::move(*playerRecord_);
    for (auto& [node, record] : items_) node->record.Edited() = std::move(record);
    for (auto& [node, record] : monsters_) node->record.Edited() = std::move(record);
    edits.changedRecords = (playerRecord_ ? 1 : 0) + items_.size() + monsters_.size();
    return edits;
  }

 private:
  template <typename Record>
  using Staged = std::vector<std::pair<typename FoundRecordList<Record>::Link, Record>>;

  void ReadTop(const Json& document) {
    if (!document.is_object()) {
      header_.Add("the document is " + Shown(document) + ", not an object");
      return;
    }
    const auto& top = document.get_ref<const Json::object_t&>();
    for (const auto& member : top) {
      static constexpr std::array<std::string_view, 7> kTopKeys = {"format", "version", "slot",    "save_name",
                                                                     "player", "items",   "monsters"};
      if (std::find(kTopKeys.begin(), kTopKeys.end(), member.first) == kTopKeys.end()) {
        header_.Add(PathKey(member.first) + ": there is no such field");
      }
    }
    CheckHeader(top);
    if (const auto player = top.find("player"); player != top.end()) ReadPlayer(player->second);
    for (const char* list : {"items", "monsters"}) {
      const auto found = top.find(list);
      if (found != top.end() && !found->second.is_array()) {
        lists_.Add(std::string(list) + ": " + Shown(found->second) + " is not an array");
      }
    }
  }

  void CheckHeader(const Json::object_t& top) {
    const auto format = top.find("format");
    if (format == top.end()) {
      header_.Add("format: missing; a document of this program has \"format\": \"" + std::string(kDocumentFormat) + "\"");
    } else if (!format->second.is_string() || format->second.get_ref<const std::string&>() != kDocumentFormat) {
      header_.Add("format: " + Shown(format->second) + " is not \"" + std::string(kDocumentFormat) + "\"");
    }
    const auto version = top.find("version");
    if (version == top.end()) {
      header_.Add("version: missing; this program reads version " + std::to_string(kDocumentVersion));
    } else if (!version->second.is_number_integer() || version->second != Json(kDocumentVersion)) {
      header_.Add("version: " + Shown(version->second) + " is not a version this program reads (" +
                  std::to_string(kDocumentVersion) + ")");
    }
    // A document of another slot could match the records of this one by
    // chance (two saves of one game lie alike): it is refused.
    const auto slot = top.find("slot");
    if (slot != top.end() && (!slot->second.is_number_integer() || slot->second != Json(records_.slot))) {
      header_.Add("slot: " + Shown(slot->second) + " is not the slot imported into (" +
                  std::to_string(records_.slot) + ")");
    }
  }

  // The record's "at" as an offset, when it is one.
  static std::optional<std::int64_t> AtOf(const Json::object_t& object, const std::string& path, Problems& problems) {
    const auto at = object.find("at");
    if (at == object.end()) {
      problems.Add(path + ".at: missing; every record names where it is");
      return std::nullopt;
    }
    return IntegerFor<std::int32_t>(at->second, [&] { return path + ".at"; }, problems);
  }

  void ReadPlayer(const Json& value) {
    if (!value.is_object()) {
      player_.Add("player: " + Shown(value) + " is not an object");
      return;
    }
    const auto& object = value.get_ref<const Json::object_t&>();
    const std::optional<std::int64_t> at = AtOf(object, "player", player_);
    if (!at) return;
    if (*at != records_.player.anchor) {
      player_.Add("player.at: the player's record is at byte " + std::to_string(records_.player.anchor) +
                  ", not at byte " + std::to_string(*at));
      return;
    }
    CharacterRecord record = records_.player.record.Shown();
    ImportFields fields(object, "player", player_, playerChanges_);
    WalkCharacter(fields, record);
    fields.RequireKnown(CharacterKeys(true));
    if (!(record == records_.player.record.Shown())) playerRecord_ = std::move(record);
  }

  // namedBy: which element (its index + 1) named each node of the list, so
  // that a record named twice is told.
  template <typename Record, typename Walk>
  void ReadRecord(const Json& element, std::string_view name, std::size_t index, std::string_view kind,
                  FoundRecordList<Record>& list, std::vector<std::size_t>& namedBy, const KeyList& keys,
                  Staged<Record>& staged, Walk walk) {
    const std::string path = std::string(name) + "[" + std::to_string(index) + "]";
    if (!element.is_object()) {
      lists_.Add(path + ": " + Shown(element) + " is not an object");
      return;
    }
    const auto& object = element.get_ref<const Json::object_t&>();
    const std::optional<std::int64_t> at = AtOf(object, path, lists_);
    if (!at) return;
    const auto node = RecordAt(list, *at);
    if (node == list.nodes.end()) {
      lists_.Add(path + ".at: no " + std::string(kind) + " is at byte " + std::to_string(*at) +
                 " of the save (it changed since the export, or the document is of another save)");
      return;
    }
    if (namedBy.empty()) namedBy.resize(list.nodes.size(), 0);
    const auto nodeIndex = static_cast<std::size_t>(node - list.nodes.begin());
    if (namedBy[nodeIndex] != 0) {
      lists_.Add(path + ".at: the " + std::string(kind) + " at byte " + std::to_string(*at) + " is given twice (" +
                 std::string(name) + "[" + std::to_string(namedBy[nodeIndex] - 1) + "] too)");
      return;
    }
    namedBy[nodeIndex] = index + 1;
    Record record = node->record.Shown();
    ImportFields fields(object, path, lists_, listChanges_);
    walk(fields, record);
    fields.RequireKnown(keys);
    if (!(record == node->record.Shown())) staged.emplace_back(node, std::move(record));
  }

  SaveRecords& records_;
  Problems header_;   // of the document as a whole: its format, version, slot, keys
  Problems player_;
  Problems lists_;    // of the items and monsters
  std::vector<std::string> playerChanges_;
  std::vector<std::string> listChanges_;
  std::optional<CharacterRecord> playerRecord_;
  std::vector<std::size_t> itemsNamed_;
  std::vector<std::size_t> monstersNamed_;
  Staged<ItemRecord> items_;
  Staged<CharacterRecord> monsters_;
};

}  // namespace

void ExportDocument(const SaveRecords& records, bool compact, const DocumentSink& write) {
  DocumentWriter writer(compact, write);
  writer.Member("format", Json(std::string(kDocumentFormat)));
  writer.Member("version", Json(kDocumentVersion));
  writer.Member("slot", Json(records.slot));
  writer.Member("save_name", Json(DocumentText(records.saveName)));

  Json::object_t* members = nullptr;
  const Json player = RecordObject(CharacterKeys(true), members);
  ExportFields fields(*members);
  fields.Add("at", Json(records.player.anchor));
  WalkCharacter(fields, records.player.record.Shown());
  writer.Member("player", player);

  ExportList(writer, "items", records.items, ItemKeys(), [](ExportFields& f, const ItemRecord& r) {
    f.Add("owner_text", Json(std::string(ItemOwnerText(r.ownerTag))));
    WalkItem(f, r);
  });
  ExportList(writer, "monsters", records.monsters, CharacterKeys(false),
             [](ExportFields& f, const CharacterRecord& r) { WalkCharacter(f, r); });
  writer.Finish();
}

std::string ExportDocument(const SaveRecords& records, bool compact) {
  std::string document;
  ExportDocument(records, compact, [&document](std::string_view part) { document += part; });
  return document;
}

DocumentEdits ApplyDocument(std::string_view text, SaveRecords& records) {
  DocumentReader reader(records);
  // The names beside coded fields are for reading: not even kept.
  StrictJson parsed = ParseStrictJson(
      text, [&reader](const std::string& key, std::size_t index, Json&& element) { reader.Element(key, index, element); },
      "_text");
  if (!parsed.value) {
    DocumentEdits edits;
    edits.problems.push_back(std::move(parsed.error));
    edits.problemCount = 1;
    return edits;
  }
  return reader.Finish(*parsed.value);
}

}  // namespace brimlo
