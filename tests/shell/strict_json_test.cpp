#include "shell/strict_json.h"

#include <gtest/gtest.h>

#include <string>

namespace brimlo {
namespace {

TEST(ParseStrictJson, ReadsAWellFormedTextKeepingItsKeysInOrder) {
  struct Case {
    std::string text;
    std::string value;  // the value read, written compactly
  };
  const Case cases[] = {
      {"{}", "{}"},
      {" \n\t{}\n", "{}"},
      {"{\"z\": 1, \"a\": [true, null, -2, 1.5], \"m\": {\"b\": \"\\u00c7\"}}",
       "{\"z\":1,\"a\":[true,null,-2,1.5],\"m\":{\"b\":\"Ç\"}}"},
      // The byte-order mark an editor may put before the text.
      {"\xEF\xBB\xBF{\"a\": 1}", "{\"a\":1}"},
      // The same key in two objects is no repeat; nor in an array's objects.
      {"{\"a\": {\"b\": 1}, \"c\": {\"b\": 2}, \"d\": [{\"b\": 3}, {\"b\": 4}]}",
       "{\"a\":{\"b\":1},\"c\":{\"b\":2},\"d\":[{\"b\":3},{\"b\":4}]}"},
      {"5", "5"},
      {"\"text\"", "\"text\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const StrictJson parsed = ParseStrictJson(c.text);
    ASSERT_TRUE(parsed.value) << parsed.error;
    EXPECT_EQ(parsed.value->dump(), c.value);
    EXPECT_EQ(parsed.error, "");
  }
}

// Each error names the line and the column (in bytes, counted from 1) of
// the byte where the parser stopped: for a key given twice, the closing
// quote of its second giving.
TEST(ParseStrictJson, TellsEachErrorWithItsLineAndColumn) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"{\"a\": 1, \"a\": 2}", "line 1, column 12: the key \"a\" is given twice in one object"},
      {"{\n  \"a\": {\"b\": 1},\n  \"c\": {\"b\": 2, \"b\": 3}\n}",
       "line 3, column 19: the key \"b\" is given twice in one object"},
      // Columns count bytes: "é" is two.
      {"{\"é\":1,\"é\":2}", "line 1, column 12: the key \"é\" is given twice in one object"},
      {"\xEF\xBB\xBF{\"a\":1,\"a\":2}", "line 1, column 13: the key \"a\" is given twice in one object"},
      {"{\"\\u0000\":1,\"\\u0000\":2}", "line 1, column 20: the key \"\\u0000\" is given twice in one object"},
      {"", "line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
           "literal"},
      {"{\n", "line 2, column 1: syntax error while parsing object key - unexpected end of input; expected string "
              "literal"},
      {"{\n  \"a\": 1,\n  \"b\" 2\n}",
       "line 3, column 7: syntax error while parsing object separator - unexpected number literal; expected ':'"},
      {"{\"a\":1,}",
       "line 1, column 8: syntax error while parsing object key - unexpected '}'; expected string literal"},
      {"{} {}", "line 1, column 4: syntax error while parsing value - unexpected '{'; expected end of input"},
      {"{\"a\": 01}", "line 1, column 8: syntax error while parsing object - unexpected number literal; expected '}'"},
      {"{\"a\": NaN}", "line 1, column 7: syntax error while parsing value - invalid literal; last read: '\"a\": N'"},
      {"// a comment\n{}", "line 1, column 1: syntax error while parsing value - invalid literal; last read: '/'"},
      {"{\"a\": \"\xFF\"}", "line 1, column 8: syntax error while parsing value - invalid string: ill-formed UTF-8 "
                           "byte; last read: '\"\xFF'"},
      {"{\"a\": \"line\nbreak\"}",
       "line 1, column 12: syntax error while parsing value - invalid string: control character U+000A (LF) must be "
       "escaped to \\u000A or \\n; last read: '\"line<U+000A>'"},
      {"[1, 2", "line 1, column 6: syntax error while parsing array - unexpected end of input; expected ']'"},
      // A zero byte ends no text: what follows it is not left unread.
      {std::string("{\"a\": 1}\0{\"b\": 2}", 17), "line 1, column 9: a zero byte after the document"},
      {std::string("{}\n\0", 4), "line 2, column 1: a zero byte after the document"},
      {std::string("[1, \0]", 6),
       "line 1, column 5: syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
       "literal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const StrictJson parsed = ParseStrictJson(c.text);
    EXPECT_FALSE(parsed.value);
    EXPECT_EQ(parsed.error, c.error);
  }
}

}  // namespace
}  // namespace brimlo
