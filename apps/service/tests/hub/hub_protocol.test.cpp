// The hub's wire format: records cut from WebSocket messages, the handshake, the messages after
// it, and the records the service writes, byte for byte.
#include "hub/hub_protocol.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane::service::hub {
namespace {

using nlohmann::json;
using Records = std::vector<std::string>;

// One call of the reader within a case: the text passed in and the outcome it must have.
struct ReaderStep {
  // Stands for one WebSocket message, which may hold no separator, one or several, and may stop in
  // the middle of a record.
  std::string text;
  // The records the text completes; nothing when the text is refused.
  std::optional<Records> records;
};

// The steps of a case run in order against the same reader, so a part left over from one step
// belongs to what the next step is expected to yield.
struct ReaderCase {
  std::string name;
  // Counted in bytes without the separator: with a bound of 4, "abcd" followed by its separator
  // passes and "abcde" is refused.
  std::size_t longest_record;
  std::vector<ReaderStep> steps;
};

// The reader keeps an unfinished part between calls, and a refusal must leave that part as it was.
// With a bound of 4, "ab" is kept, "cde\x1e" would make the five bytes "abcde" and is refused, and
// "c\x1e" then still completes "abc".
TEST(HubRecordReader, CutsMessagesIntoRecordsAndKeepsPartsUntilTheirEnd) {
  // Some texts are split into adjacent literals because a hex escape takes in every hex digit
  // after it: "\x1ede" would be one escape, not a separator followed by "de". A refusal covers the
  // whole text, so "ab" is not handed out when the record after it is too long. An unfinished part
  // counts towards the bound too: "abc" and then "de" fail before any separator arrives.
  const ReaderCase cases[] = {
      {"OneRecord", 64, {{"{}\x1e", Records{"{}"}}}},
      {"JoinedRecords",
       64,
       {{"{\"type\":6}\x1e{\"type\":7}\x1e", Records{"{\"type\":6}", "{\"type\":7}"}}}},
      {"SplitRecord", 64, {{"{\"ty", Records{}}, {"pe\":6}\x1e", Records{"{\"type\":6}"}}}},
      {"RecordOverThreeMessages",
       64,
       {{"{\"type\"", Records{}}, {":", Records{}}, {"6}\x1e", Records{"{\"type\":6}"}}}},
      {"EndOfOneRecordAndStartOfNext",
       64,
       {{"ab", Records{}},
        {"c\x1e"
         "de",
         Records{"abc"}},
        {"f\x1e", Records{"def"}}}},
      {"EmptyRecords", 64, {{"\x1e\x1e", Records{"", ""}}}},
      {"EmptyMessage", 64, {{"", Records{}}}},
      {"RecordAtTheBound", 4, {{"abcd\x1e", Records{"abcd"}}}},
      {"RecordBeyondTheBound", 4, {{"abcde\x1e", std::nullopt}}},
      {"SecondRecordBeyondTheBound",
       4,
       {{"ab\x1e"
         "cdefg\x1e",
         std::nullopt}}},
      {"PartBeyondTheBound", 4, {{"abc", Records{}}, {"de", std::nullopt}}},
      {"RefusedTextChangesNothing",
       4,
       {{"ab", Records{}}, {"cde\x1e", std::nullopt}, {"c\x1e", Records{"abc"}}}},
  };
  for (const auto& [name, longest_record, steps] : cases) {
    SCOPED_TRACE(name);
    // A new reader for each case, so that no leftover part leaks from one case into the next.
    RecordReader reader(longest_record);
    for (const auto& [text, expected] : steps) {
      const auto records = reader.read(text);
      // An empty list and nothing differ here: the first means the text was taken but completed no
      // record, the second that it was refused.
      if (expected) {
        // Must be an ASSERT, since the next line dereferences the result. The error is read only
        // when the assertion fails, which is the one time it exists.
        ASSERT_TRUE(records.has_value()) << records.error();
        EXPECT_EQ(*records, *expected);
      } else {
        ASSERT_FALSE(records.has_value());
        // The bound is written into the expected text, so a case that expects a refusal has to use
        // a longest record of 4.
        EXPECT_EQ(records.error(), "A record is longer than 4 bytes.");
      }
    }
  }
}

// Covers both sides of each check: property order and extra properties do not matter, while the
// protocol's name is compared with its case. An integer outside 1 and 2 gets the unsupported
// version text, which repeats the number, and a value of another kind gets the type text.
TEST(HubHandshake, AcceptsTheJsonProtocolInVersionsOneAndTwo) {
  struct Case {
    std::string record;
    // Empty when the handshake is accepted.
    std::string error;
  };
  // The version 4294967297 is 2^32 + 1, which would turn into the supported version 1 if it were
  // cut to 32 bits. It has to be refused as not being an Integer instead.
  const Case cases[] = {
      {R"({"protocol":"json","version":1})", ""},
      {R"({"protocol":"json","version":2})", ""},
      {R"({"version":1,"protocol":"json","extra":[1]})", ""},
      {R"({"protocol":"messagepack","version":1})", "The protocol 'messagepack' is not supported."},
      {R"({"protocol":"JSON","version":1})", "The protocol 'JSON' is not supported."},
      {R"({"protocol":"json","version":3})",
       "The server does not support version 3 of the 'json' protocol."},
      {R"({"protocol":"json","version":0})",
       "The server does not support version 0 of the 'json' protocol."},
      {R"({"protocol":"json","version":-1})",
       "The server does not support version -1 of the 'json' protocol."},
      {R"({"version":1})", "Missing required property 'protocol'."},
      {R"({"protocol":"json"})", "Missing required property 'version'."},
      {R"({"protocol":1,"version":1})", "Expected 'protocol' to be of type String."},
      {R"({"protocol":"json","version":"1"})", "Expected 'version' to be of type Integer."},
      {R"({"protocol":"json","version":1.5})", "Expected 'version' to be of type Integer."},
      {R"({"protocol":"json","version":4294967297})", "Expected 'version' to be of type Integer."},
      {R"({"protocol":"json","version":1)", "The record is not valid JSON."},
      {"", "The record is not valid JSON."},
      {R"(["json",1])", "The record is not a JSON object."},
  };
  for (const auto& [record, error] : cases) {
    SCOPED_TRACE(record);
    // The record goes in without its separator, in the form the record reader hands out.
    const auto checked = check_handshake(record);
    if (error.empty()) {
      EXPECT_TRUE(checked.has_value()) << checked.error();
    } else {
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(checked.error(), error);
    }
  }
}

// The number in "type" picks the alternative of the message, and the rest of the record fills its
// fields. A type without a meaning here is still a successful read, as an UnknownMessage carrying
// the number, so it must not be mistaken for a malformed record.
TEST(HubMessages, AreReadByType) {
  struct Case {
    std::string record;
    HubMessage message;
  };
  // The third argument is the text "{}" and not an object, so the comparison also shows that texts
  // inside the arguments are not parsed again.
  const auto signal_arguments = json::array({"session-1", "ready", "{}"});
  // Null is treated differently by property. A null "invocationId" reads as absent, but a null
  // "result" is a result: json() fills the optional with a JSON null, whereas std::nullopt says
  // that the property was missing. A null "item" is likewise kept as a value. The "headers"
  // property is accepted and leaves no trace in the message.
  const Case cases[] = {
      {R"({"type":1,"invocationId":"0","target":"Signal","arguments":["session-1","ready","{}"]})",
       Invocation{"0", "Signal", signal_arguments, {}}},
      {R"({"type":1,"target":"Signal","arguments":["session-1","ready","{}"]})",
       Invocation{std::nullopt, "Signal", signal_arguments, {}}},
      {R"({"type":1,"invocationId":null,"target":"Signal","arguments":[]})",
       Invocation{std::nullopt, "Signal", json::array(), {}}},
      {R"({"type":1,"invocationId":"1","target":"Upload","arguments":[],"streamIds":["2"],)"
       R"("headers":{"a":"b"}})",
       Invocation{"1", "Upload", json::array(), {"2"}}},
      {R"({"type":2,"invocationId":"2","item":{"n":1}})", StreamItem{"2", json{{"n", 1}}}},
      {R"({"type":2,"invocationId":"2","item":null})", StreamItem{"2", nullptr}},
      {R"({"type":3,"invocationId":"3"})", Completion{"3", std::nullopt, std::nullopt}},
      {R"({"type":3,"invocationId":"3","result":null})", Completion{"3", json(), std::nullopt}},
      {R"({"type":3,"invocationId":"3","result":[1]})",
       Completion{"3", json::array({1}), std::nullopt}},
      {R"({"type":3,"invocationId":"3","error":"failed"})",
       Completion{"3", std::nullopt, "failed"}},
      {R"({"type":4,"invocationId":"4","target":"Count","arguments":[10]})",
       StreamInvocation{"4", "Count", json::array({10})}},
      {R"({"type":5,"invocationId":"4"})", CancelInvocation{"4"}},
      {R"({"type":6})", Ping{}},
      {R"({"type":7})", Close{std::nullopt, false}},
      {R"({"type":7,"error":"bye","allowReconnect":true})", Close{"bye", true}},
      {R"({"type":8,"sequenceId":1})", UnknownMessage{8}},
      {R"({"type":-3})", UnknownMessage{-3}},
      // Brackets inside texts do not count towards the nesting.
      {R"({"type":1,"target":")" + std::string(66, '[') + R"(","arguments":[]})",
       Invocation{std::nullopt, std::string(66, '['), json::array(), {}}},
      {R"({"type":1,"target":"T","arguments":[")" + std::string(70, '{') + R"(\"]"]})",
       Invocation{std::nullopt, "T", json::array({std::string(70, '{') + "\"]"}), {}}},
  };
  for (const auto& [record, message] : cases) {
    SCOPED_TRACE(record);
    const auto parsed = parse_message(record);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    // Compared before the content, so that a failure shows whether the wrong kind of message was
    // read or only a field differs.
    EXPECT_EQ(parsed->index(), message.index());
    EXPECT_TRUE(*parsed == message);
  }
}

// `depth` arrays inside each other, inside the record's own object.
std::string arguments_nested(int depth) {
  // The "arguments" array is itself the outermost of these arrays, so a depth of 2 writes [[]] and
  // the record has three levels in all.
  return R"({"type":1,"target":"T","arguments":)" + std::string(depth, '[') +
         std::string(depth, ']') + "}";
}

// The record's object takes one level, so 63 arrays make exactly 64, the deepest nesting that
// passes. The test of malformed records uses 64 arrays, hence 65 levels, for the other side of the
// limit.
TEST(HubMessages, AcceptNestingUpToSixtyFourLevels) {
  const auto parsed = parse_message(arguments_nested(63));
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_TRUE(std::holds_alternative<Invocation>(*parsed));
}

// The error texts are compared whole, so rewording one in the parser means changing it here as
// well. Each text names the property at fault but does not repeat the record's content.
TEST(HubMessages, MalformedRecordsAreErrorsWithShortTexts) {
  struct Case {
    std::string record;
    std::string error;
  };
  // A record must be exactly one JSON value in valid UTF-8, which rules out two objects in a row
  // and the lone byte 0xff. The type must be written as an integer, so 1.0 fails although it is
  // whole, and 9223372036854775807, the largest signed 64-bit number, fails as out of range. A
  // wrong container and a wrong element in "streamIds" share one text.
  const Case cases[] = {
      {"not json", "The record is not valid JSON."},
      {"", "The record is not valid JSON."},
      {R"({"type":6} {"type":6})", "The record is not valid JSON."},
      {"{\"type\":1,\"target\":\"\xff\",\"arguments\":[]}", "The record is not valid JSON."},
      {"[1,2]", "The record is not a JSON object."},
      {R"("text")", "The record is not a JSON object."},
      {arguments_nested(64), "The record is nested too deeply."},
      {"{}", "Missing required property 'type'."},
      {R"({"type":"1"})", "Expected 'type' to be of type Integer."},
      {R"({"type":1.0})", "Expected 'type' to be of type Integer."},
      {R"({"type":9223372036854775807})", "Expected 'type' to be of type Integer."},
      {R"({"type":1,"arguments":[]})", "Missing required property 'target'."},
      {R"({"type":1,"target":"","arguments":[]})", "The property 'target' must not be empty."},
      {R"({"type":1,"target":5,"arguments":[]})", "Expected 'target' to be of type String."},
      {R"({"type":1,"target":"T"})", "Missing required property 'arguments'."},
      {R"({"type":1,"target":"T","arguments":{}})", "Expected 'arguments' to be of type Array."},
      {R"({"type":1,"invocationId":7,"target":"T","arguments":[]})",
       "Expected 'invocationId' to be of type String."},
      {R"({"type":1,"target":"T","arguments":[],"streamIds":[1]})",
       "Expected 'streamIds' to be of type Array of String."},
      {R"({"type":1,"target":"T","arguments":[],"streamIds":"1"})",
       "Expected 'streamIds' to be of type Array of String."},
      {R"({"type":2,"item":1})", "Missing required property 'invocationId'."},
      {R"({"type":2,"invocationId":"1"})", "Missing required property 'item'."},
      {R"({"type":3})", "Missing required property 'invocationId'."},
      {R"({"type":3,"invocationId":"1","error":5})", "Expected 'error' to be of type String."},
      {R"({"type":3,"invocationId":"1","result":1,"error":"failed"})",
       "The 'error' and 'result' properties are mutually exclusive."},
      {R"({"type":4,"target":"T","arguments":[]})", "Missing required property 'invocationId'."},
      {R"({"type":4,"invocationId":"1","target":"","arguments":[]})",
       "The property 'target' must not be empty."},
      {R"({"type":5})", "Missing required property 'invocationId'."},
      {R"({"type":7,"error":false})", "Expected 'error' to be of type String."},
      {R"({"type":7,"allowReconnect":"yes"})", "Expected 'allowReconnect' to be of type Boolean."},
  };
  for (const auto& [record, error] : cases) {
    SCOPED_TRACE(record);
    const auto parsed = parse_message(record);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), error);
  }
}

// The order of the members is part of what is checked. A plain nlohmann::json object sorts its
// keys and would put "arguments" before "type", so the writers have to keep "type" first
// themselves.
TEST(HubWriters, WriteExactlyTheseRecords) {
  struct Case {
    std::string written;
    std::string expected;
  };
  // The separator stands in an ordinary literal of its own because a raw string would keep \x1e as
  // four characters. Optional members are left out rather than written as null or false:
  // write_close() yields only the type. The byte 0xff becomes EF BF BD, the UTF-8 form of the
  // replacement character U+FFFD.
  const Case cases[] = {
      {write_handshake_response(), "{}\x1e"},
      {write_handshake_error("The protocol 'x' is not supported."),
       R"({"error":"The protocol 'x' is not supported."})"
       "\x1e"},
      {write_event("sessionEnded", json::array({json{{"id", "s1"}, {"reason", "declined"}}})),
       R"({"type":1,"target":"sessionEnded","arguments":[{"id":"s1","reason":"declined"}]})"
       "\x1e"},
      // A separator inside a text is escaped, so that it never ends the record early.
      {write_event("signal", json::array({"a\"\x1e"})),
       R"({"type":1,"target":"signal","arguments":["a\"\u001e"]})"
       "\x1e"},
      {write_completion("0"), R"({"type":3,"invocationId":"0"})"
                              "\x1e"},
      {write_completion("1", 42), R"({"type":3,"invocationId":"1","result":42})"
                                  "\x1e"},
      {write_completion("2", json{{"ok", true}}),
       R"({"type":3,"invocationId":"2","result":{"ok":true}})"
       "\x1e"},
      {write_completion_error("3", "Unknown hub method 'X'"),
       R"({"type":3,"invocationId":"3","error":"Unknown hub method 'X'"})"
       "\x1e"},
      {write_ping(), R"({"type":6})"
                     "\x1e"},
      {write_close(), R"({"type":7})"
                      "\x1e"},
      {write_close("bye"), R"({"type":7,"error":"bye"})"
                           "\x1e"},
      {write_close("bye", true), R"({"type":7,"error":"bye","allowReconnect":true})"
                                 "\x1e"},
      {write_close(std::nullopt, true), R"({"type":7,"allowReconnect":true})"
                                        "\x1e"},
      // Text that is not UTF-8 is mended rather than refused.
      {write_close("\xff"), "{\"type\":7,\"error\":\"\xef\xbf\xbd\"}\x1e"},
  };
  for (const auto& [written, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(written, expected);
  }
}

// Ties the two directions together: what a writer leaves out must come back as the parser's absent
// value, such as no invocation id for an event or no result for a bare completion.
TEST(HubWriters, WriteWhatTheParserReadsBack) {
  struct Case {
    std::string written;
    HubMessage message;
  };
  const Case cases[] = {
      {write_event("signal", json::array({json{{"type", "offer"}}})),
       Invocation{std::nullopt, "signal", json::array({json{{"type", "offer"}}}), {}}},
      {write_completion("0"), Completion{"0", std::nullopt, std::nullopt}},
      {write_completion("1", json::array({1, 2})),
       Completion{"1", json::array({1, 2}), std::nullopt}},
      {write_completion_error("2", "failed"), Completion{"2", std::nullopt, "failed"}},
      {write_ping(), Ping{}},
      {write_close("bye", true), Close{"bye", true}},
  };
  for (const auto& [written, message] : cases) {
    SCOPED_TRACE(written);
    // Checked first because the next line cuts off the last byte. On an empty text, size() - 1
    // would wrap around to a huge length.
    ASSERT_TRUE(written.ends_with(record_separator));
    // The parser takes a record without its separator. The view points into the text held by the
    // case, which outlives the call.
    const auto parsed = parse_message(std::string_view(written).substr(0, written.size() - 1));
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_TRUE(*parsed == message);
  }
}

}  // namespace
}  // namespace corvane::service::hub
