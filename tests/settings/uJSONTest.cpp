/*
 * Checks TJSON: which texts it reads and into what members, and how a malformed text stops the
 * read while keeping what came before. It checks that strings are kept as written and escaped on
 * writing only when needed, how set and get treat kinds and repeated keys, and that any written
 * text reads back to itself. Members are compared through Describe, which flattens a document into
 * one line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/uJSON.h"

namespace pelto {
namespace {

// "name=value/kind" for every member, in order.
std::string Describe(const TJSON& json) {
  std::string out;
  for (const TObjectJSON& m : json.Members()) {
    if (!out.empty()) out += " ";
    // Kind is printed as its number; in the cases below, 1 is a nested object, 2 an array, 3 a
    // string, 4 a number, 5 true or false and 6 null.
    out += m.Name + "=" + m.ValueText() + "/" + std::to_string(m.Kind);
  }
  return out;
}

struct ReadCase {
  const char* text;
  const char* members;  // Describe() of the result
  const char* written;  // ToText() of the result
};

TEST(JSON, ReadsAndWritesBack) {
  // Numbers are written with at most four decimals and no trailing zeros. So 3.5e2 becomes 350,
  // 1.23456 becomes 1.2346, 0.00005 rounds up to 0.0001, -0.00001 goes to 0, 9.99999 to 10, and +7
  // loses its sign.
  const ReadCase cases[] = {
      {R"({"a":"x","b":2})", "a=x/3 b=2/4", R"({"a":"x","b":2})"},
      // Missing and trailing commas are accepted.
      {R"({"a":"x" "b":2,})", "a=x/3 b=2/4", R"({"a":"x","b":2})"},
      {R"({"flag":true,"n":null,"s":"v"})", "flag=true/5 n=null/6 s=v/3",
       R"({"flag":true,"n":null,"s":"v"})"},
      // Literals in any case are held in lower case.
      {R"({"a":TRUE,"b":Null,"c":fAlse})", "a=true/5 b=null/6 c=false/5",
       R"({"a":true,"b":null,"c":false})"},
      // Comments wherever whitespace may stand.
      {"# settings\n{ # open\n\"a\" # key\n : 1 # value\r\n, \"b\":\t2 }", "a=1/4 b=2/4",
       R"({"a":1,"b":2})"},
      // Numbers are held as written and written as "0.####".
      {R"({"a":-12,"b":3.5e2,"c":1.23456,"d":+7,"e":0.00005,"f":2.50,"g":-0.00001,"h":9.99999})",
       "a=-12/4 b=3.5e2/4 c=1.23456/4 d=+7/4 e=0.00005/4 f=2.50/4 g=-0.00001/4 h=9.99999/4",
       R"({"a":-12,"b":350,"c":1.2346,"d":7,"e":0.0001,"f":2.5,"g":0,"h":10})"},
      {"{}", "", ""},
      {"{ }", "", ""},
      // An array's elements are named by position.
      {R"([1,"x",true])", "0=1/4 1=x/3 2=true/5", R"([1,"x",true])"},
      // A nested object without members is written as "".
      {R"({"o":{"k":"v"},"e":{},"arr":[1,2]})", "o=/1 e=/1 arr=/2",
       R"({"o":{"k":"v"},"e":"","arr":[1,2]})"},
      // A key may repeat; both are kept.
      {R"({"a":1,"a":2})", "a=1/4 a=2/4", R"({"a":1,"a":2})"},
  };
  // Each text is read into a fresh document, so nothing carries over between cases; an empty
  // document writes as empty text, not as '{}'.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TJSON json;
    json.Parse(c.text);
    EXPECT_EQ(Describe(json), c.members);
    EXPECT_EQ(json.ToText(), c.written);
  }
}

// A read stops at the first thing it cannot take and keeps every member finished before it. A
// member whose value breaks off is dropped, while a nested object that had begun is kept, as the
// last case shows with 'a=/1'.
TEST(JSON, StopsAtMalformedTextKeepingWhatWasRead) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"not json", ""},
      {R"({"a":1,"b":)", "a=1/4"},
      {R"({"a":1,"b":@,"c":3})", "a=1/4"},
      {R"({"a":"unterminated)", ""},
      {R"({"a":1.})", ""},
      {R"({"a":1e})", ""},
      {R"({"a":-})", ""},
      {R"({"a":tru})", ""},
      {R"({"a":1,"b":nul)", "a=1/4"},
      {R"({"a":1,,"b":2})", "a=1/4"},
      {R"({"a" 1})", ""},
      {R"({a:1})", ""},
      {R"({"a":1)", "a=1/4"},
      // A backslash steps over the next character, \u over five: here past
      // the closing quote and the end.
      {R"({"a":"x\"})", ""},
      {R"({"a":"\u12"})", ""},
      // Whitespace before a leading '[' makes the text an object.
      {" [1]", ""},
      {R"({"a":{"b":1,"c":)", "a=/1"},
  };
  for (const auto& [text, members] : cases) {
    SCOPED_TRACE(text);
    TJSON json;
    json.Parse(text);
    EXPECT_EQ(Describe(json), members);
    // No failed text leaves the document marked as an array.
    EXPECT_FALSE(json.IsArray);
  }
  // What the failed nested object had read stays.
  TJSON json;
  // The nested object still holds the 'b' it read before the text broke off.
  json.Parse(R"({"a":{"b":1,"c":)");
  EXPECT_EQ(Describe(json.Find("a")->Nested()), "b=1/4");
}

TEST(JSON, NeverReadsPastItsText) {
  // The view ends inside the string; the characters after it are not part
  // of the text, though they are in memory.
  const std::string buffer = R"({"a":"xy"})";
  TJSON json;
  // Cut at 7, the view ends after the opening quote and 'x'; cut at 6, right after the opening
  // quote. The rest of the buffer follows in memory, so only the view's length keeps the member
  // from looking whole.
  json.Parse(std::string_view(buffer).substr(0, 7));
  EXPECT_EQ(json.Count(), 0);
  json.Parse(std::string_view(buffer).substr(0, 6));
  EXPECT_EQ(json.Count(), 0);
  // A literal cut short and a backslash as the very last character both yield no member.
  json.Parse(std::string_view("{\"a\":tr"));
  EXPECT_EQ(json.Count(), 0);
  json.Parse(std::string_view("{\"a\":\"\\"));
  EXPECT_EQ(json.Count(), 0);
}

TEST(JSON, DeepNestingIsRefusedNotFatal) {
  // The read refuses nesting beyond some depth and returns, still marked as an array from its
  // first '['.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  TJSON json;
  json.Parse(deep);  // must return
  EXPECT_TRUE(json.IsArray);
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  // Of 100000 unclosed objects, only the outermost 'a' stays as a member.
  json.Parse(objects);
  EXPECT_EQ(json.Count(), 1);
}

// Parse clears the members and the array flag before reading, so an array read earlier does not
// mark the later object as one.
TEST(JSON, ParseEmptiesTheDocumentFirst) {
  TJSON json;
  json.Parse(R"([1,2])");
  json.Parse(R"({"a":1})");
  EXPECT_FALSE(json.IsArray);
  EXPECT_EQ(Describe(json), "a=1/4");
}

TEST(JSON, StringsAreKeptAsTheyStand) {
  TJSON json;
  json.Parse(R"({"s":"a\"b","p":"C:\\Tools\\x","u":"\u00e9\n"})");
  EXPECT_EQ(json.GetString("s"), R"(a\"b)");
  EXPECT_EQ(json.GetString("p"), R"(C:\\Tools\\x)");
  EXPECT_EQ(json.GetString("u"), R"(\u00e9\n)");
  EXPECT_EQ(json.ToText(), R"({"s":"a\"b","p":"C:\\Tools\\x","u":"\u00e9\n"})");
}

TEST(JSON, EveryStringReadsBackTheSame) {
  const std::vector<std::string> values = {
      "",
      "plain",
      "Ann Smith",
      "say \"hi\"",
      "\"",
      "ends in \\",
      "\\",
      "a\\\"b",
      "C:\\dir\\",
      "x\\u12",
      "\\u",
      "lit \\u0022 text",
      "\\u005C",
      "\\\\u005c",
      "tab\there\r\nline",
      "caf\xC3\xA9",
      std::string("nul\0byte", 8),
      "{\"k\":[1,2]}",
      "#not a comment",
  };
  for (const std::string& v : values) {
    SCOPED_TRACE(v);
    TJSON out;
    out.SetString("key \"q\"", v);
    TJSON in;
    in.Parse(out.ToText());
    ASSERT_EQ(in.Count(), 1);
    EXPECT_EQ(in.Members()[0].Name, "key \"q\"");
    EXPECT_EQ(in.GetString("key \"q\""), v);
  }
}

TEST(JSON, OnlyStringsThatNeedItAreEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", R"({"v":"plain"})"},
      {R"(a\"b)", R"({"v":"a\"b"})"},
      {R"(C:\dir\x)", R"({"v":"C:\dir\x"})"},
      {R"(a\\)", R"({"v":"a\\"})"},
      {R"(say "hi")", R"({"v":"say \u0022hi\u0022"})"},
      {R"(C:\dir\)", R"({"v":"C:\u005cdir\u005c"})"},
      {R"(\u0022)", R"({"v":"\u005cu0022"})"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(value);
    TJSON json;
    json.SetString("v", value);
    EXPECT_EQ(json.ToText(), text);
  }
}

TEST(JSON, SetAndGet) {
  TJSON json;
  // An empty document writes as empty text, and a missing key reads as an empty string, zero or
  // null rather than throwing.
  EXPECT_EQ(json.ToText(), "");
  EXPECT_EQ(json.GetString("missing"), "");
  EXPECT_EQ(json.GetInteger("missing"), 0);
  EXPECT_EQ(json.Find("missing"), nullptr);

  json.SetString("a", "1");
  json.SetInteger("n", 7);
  json.SetString("b", "x");
  EXPECT_EQ(json.ToText(), R"({"a":"1","n":7,"b":"x"})");
  // Setting an existing key replaces its value in place; its kind stays.
  json.SetInteger("a", 5);
  json.SetString("n", "8");
  // SetInteger on the string 'a' leaves it a string, written "5", and SetString on the number 'n'
  // leaves it a number, written 8.
  EXPECT_EQ(json.ToText(), R"({"a":"5","n":8,"b":"x"})");
  EXPECT_EQ(json.GetInteger("a"), 5);
  EXPECT_EQ(json.GetString("n"), "8");
  // Names compare exactly.
  EXPECT_EQ(json.Find("A"), nullptr);
}

TEST(JSON, FirstOfRepeatedKeysCounts) {
  TJSON json;
  json.Parse(R"({"a":"first","a":"second"})");
  EXPECT_EQ(json.GetString("a"), "first");
  // Lookup and SetString act on the first 'a' only; the second is kept and written back untouched.
  json.SetString("a", "new");
  EXPECT_EQ(json.ToText(), R"({"a":"new","a":"second"})");
}

TEST(JSON, IntegerConversion) {
  TJSON json;
  json.Parse(R"({"a":-12,"b":"42","c":"+5","t":true,"o":{}})");
  // GetInteger reads numbers and number strings, gives 0 for a nested object and throws for true.
  EXPECT_EQ(json.GetInteger("a"), -12);
  EXPECT_EQ(json.GetInteger("b"), 42);
  EXPECT_EQ(json.GetInteger("c"), 5);
  EXPECT_EQ(json.GetInteger("o"), 0);
  EXPECT_THROW(json.GetInteger("t"), EVariantTypeCastError);

  for (const char* bad :
       {"", "abc", "3.5", "3.5e2", "1 ", " 1", "+-1", "--1", "2147483648", "-2147483649", "0x10"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(VariantTextToInteger(bad), EVariantTypeCastError);
  }
  EXPECT_EQ(VariantTextToInteger("2147483647"), 2147483647);
  // -2147483647 - 1 spells the lowest value without an int literal that overflows.
  EXPECT_EQ(VariantTextToInteger("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(VariantTextToInteger("007"), 7);
  try {
    VariantTextToInteger("x");
  } catch (const EVariantTypeCastError& e) {
    EXPECT_STREQ(e.what(), "Could not convert variant of type (String) into type (Integer)");
  }
}

TEST(JSON, ValuesThatNoLongerFitTheirKindStayReadable) {
  TJSON json;
  json.Parse(R"({"n":1,"b":true,"big":1e999,"o":{"k":1}})");
  // A string set on a member whose kind it doesn't fit is written quoted, so the text still
  // parses: 'n', 'b' and 'o' become strings, while '1e999' is kept as written.
  json.SetString("n", "not a number");
  json.SetString("b", "maybe");
  json.SetString("o", "now text");
  const std::string text = json.ToText();
  EXPECT_EQ(text, R"({"n":"not a number","b":"maybe","big":1e999,"o":"now text"})");
  TJSON back;
  back.Parse(text);
  EXPECT_EQ(back.Count(), 4);
  EXPECT_EQ(back.GetString("o"), "now text");
}

}  // namespace
}  // namespace pelto

namespace pelto {
namespace {

// Whatever the reader makes of any text, the writer's text reads back to
// the same document.
TEST(JSON, WrittenTextReadsBackForArbitraryInput) {
  // Random texts are drawn from brackets, quotes, separators, comment and escape marks, literal
  // letters and number characters, plus two plain letters.
  const std::string alphabet = "{}[]\":,#\n \\tfnrulTFN0123456789.eE+-ax";
  const std::string seeds[] = {R"({"a":[1,{"b":"c\"d"},true],"e":{"f":null}})",
                               R"([{"k":"v\\"},[],{}, -1.5e3])", R"({"u":"\u0022\u005c"})"};
  // A fixed seed makes every run the same; the shift drops the generator's low bits, which repeat
  // after short cycles.
  std::uint32_t state = 12345;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  // Odd rounds change a seed by one to four single-character inserts or deletes; even rounds build
  // 0 to 39 random characters.
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    if (round % 2) {
      text = seeds[next() % 3];
      for (int m = 0, n = 1 + static_cast<int>(next() % 4); m < n; ++m) {
        const size_t at = next() % (text.size() + 1);
        if (next() % 2 && at < text.size())
          text.erase(at, 1);
        else
          text.insert(at, 1, alphabet[next() % alphabet.size()]);
      }
    } else {
      for (size_t i = 0, n = next() % 40; i < n; ++i) text += alphabet[next() % alphabet.size()];
    }
    TJSON first;
    first.Parse(text);
    const std::string written = first.ToText();
    TJSON second;
    second.Parse(written);
    // The first read may drop anything, but its written text must be a fixed point, reading and
    // writing it again giving the same text.
    ASSERT_EQ(second.ToText(), written) << "from: " << text;
  }
}

}  // namespace
}  // namespace pelto
