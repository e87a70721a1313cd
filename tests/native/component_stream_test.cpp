/*
 * Checks the binary component stream from both sides: WriteImage appends a ComponentImage to a
 * byte buffer, and ReadImage takes one back from a given position. Expected bytes are spelled out
 * by hand with Build, so that reader and writer are held to the layout and not merely to each
 * other. Encode and Decode wrap the two calls together with the checks that hold for a buffer of
 * exactly one image. The tests go from round trips and exact bytes to forms that are read but not
 * written, then to refusals and to random or damaged input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "platform/component_stream.h"

using namespace forms;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds streams by hand from the layout.
struct Build {
  Bytes b;
  // Takes ints so that rows such as {3, 0xC8, 0x00} need no casts; each int is cut to its low
  // eight bits.
  Build& u8(std::initializer_list<int> v) {
    for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
    return *this;
  }
  Build& raw(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Build& str(std::string_view s) {  // length byte, then the text
    // The cast keeps only the low eight bits, so the text must stay within 255 bytes for the
    // prefix to match it.
    b.push_back(static_cast<std::uint8_t>(s.size()));
    return raw(s);
  }
  Build& add(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

// An image of class "T" with one property "P" holding these value bytes.
Bytes WithValue(const Bytes& value) {
  // The empty text is the component name. Of the two closing zeros, the first ends the properties
  // and the second ends the children.
  return Build{}.raw("TPF0").str("T").str("").str("P").add(value).u8({0, 0}).b;
}

Bytes Encode(const ComponentImage& image) {
  Bytes out;
  // EXPECT does not stop the test: after a refused image the caller still gets out, which a
  // refusal leaves empty.
  EXPECT_TRUE(WriteImage(image, out));
  return out;
}

std::optional<ComponentImage> Decode(const Bytes& bytes, StreamError* error = nullptr) {
  std::size_t pos = 0;
  auto image = ReadImage(bytes, pos, error);
  // A successful read has to use up the whole input, and a refused one has to leave pos where it
  // started. Input holding more than one image therefore cannot go through this helper.
  EXPECT_EQ(pos, image ? bytes.size() : 0u);
  return image;
}

// The bytes the writer makes for one property value.
Bytes ValueBytes(Value v) {
  ComponentImage image{"T", "", {{"P", std::move(v)}}};
  const Bytes all = Encode(image);
  // Class "T" and property "P" take a length byte and a letter each, and the empty name is a lone
  // zero length, which makes 9 bytes before the value.
  const std::size_t head = 4 + 2 + 1 + 2;  // "TPF0", class, name, property name
  // A refused image gives an empty buffer, and the two iterators below would then point outside
  // it.
  if (all.size() < head + 2) return {};
  return Bytes(all.begin() + head, all.end() - 2);
}

// Depth 0 is a plain integer and each round wraps the value in a one-element list, so depth 2
// gives [[1]].
Value Nested(int depth) {
  Value v{std::int64_t{1}};
  for (int i = 0; i < depth; ++i) v = Value{std::vector<Value>{v}};
  return v;
}

// Property names may repeat, as Int and Float do here. The huge flag exists for
// EveryCutFailsCleanly, whose work grows with the square of the stream length.
ComponentImage EveryKind(bool huge = true) {
  ComponentImage image{"TTestControl", "Probe", {}};
  using I = std::int64_t;
  // Values on both sides of each width limit: 127 is the last to fit one byte and 128 the first to
  // need two, and so on up to the ends of the 64-bit range.
  for (I i : {I{0}, I{-1}, I{127}, I{128}, I{-128}, I{-129}, I{32767}, I{32768}, I{-32769}, I{2147483647},
              I{2147483648}, I{-2147483649}, std::numeric_limits<I>::min(), std::numeric_limits<I>::max()}) {
    image.Add("Int", Value{i});
  }
  // The writer stores these in the ten-byte extended form, so the smallest denormal, the largest
  // values and both infinities have to survive the conversion there and back.
  for (double d : {0.0, -0.0, 1.5, -2.25e300, 0.1, std::numeric_limits<double>::denorm_min(),
                   std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::lowest(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    image.Add("Float", Value{d});
  }
  image.Add("False", Value{false});
  image.Add("True", Value{true});
  image.Add("Nil", Value{Nil{}});
  image.Add("Empty", Value{std::string()});
  // 255 is the most a one-byte length can count; the next string, one byte longer, needs the form
  // with a four-byte length.
  image.Add("Short", Value{std::string(255, 's')});
  image.Add("Long", Value{std::string(256, 'l')});
  if (huge) image.Add("Huge", Value{std::string(70000, 'h')});
  // The explicit size keeps the leading zero byte, at which a plain C string would end. The 0xFF
  // is never valid UTF-8, so the text has to pass through unconverted.
  image.Add("Bytes", Value{std::string("\x00\xFF\xC3\xA9", 4)});
  image.Add("Color", Value{Ident{"clTeal"}});
  image.Add("Anchors", Value{IdentSet{{"akLeft", "akTop"}}});
  image.Add("NoAnchors", Value{IdentSet{}});
  image.Add("Data", Value{Binary{{0, 1, 2, 0xFF}}});
  image.Add("NoData", Value{Binary{}});
  // Mixes kinds in one list and puts an empty list inside it, so that an end mark directly after a
  // start mark is covered too.
  image.Add("Items", Value{std::vector<Value>{Value{std::string("a")}, Value{std::int64_t{300}}, Value{true},
                                              Value{std::vector<Value>{}}, Value{Ident{"x"}}}});
  // Exactly at the limit: one level more is refused by the reader as well as by the writer, as
  // later tests check.
  image.Add("Deepest", Nested(kMaxNesting));
  return image;
}

TEST(ComponentStreamTest, RoundTripsEveryValueKind) {
  const ComponentImage image = EveryKind();
  const auto back = Decode(Encode(image));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, image);
  // Equality cannot tell the zeros apart.
  const auto& p = back->properties;
  // EveryKind adds 0.0 and -0.0 as its first two Float values, so the first match and its
  // neighbour are those two. Reordering the list there breaks this check.
  auto zero = std::find_if(p.begin(), p.end(), [](const Property& x) { return x.name == "Float"; });
  EXPECT_FALSE(std::signbit(std::get<double>(zero[0].value.v)));
  EXPECT_TRUE(std::signbit(std::get<double>(zero[1].value.v)));

  // NaN is unequal even to itself and would spoil the comparison of whole images, so it is checked
  // on its own, sign bit included.
  const auto nan = Decode(Encode({"T", "", {{"P", Value{-std::numeric_limits<double>::quiet_NaN()}}}}));
  ASSERT_TRUE(nan);
  const double* d = nan->Get<double>("P");
  ASSERT_TRUE(d);
  EXPECT_TRUE(std::isnan(*d));
  EXPECT_TRUE(std::signbit(*d));
}

TEST(ComponentStreamTest, ImagesFollowEachOther) {
  Bytes bytes = Encode(EveryKind());
  const std::size_t first = bytes.size();
  // WriteImage appends to what the buffer holds, and ReadImage moves pos to the byte after its
  // image. Together this lets images be stored back to back and read in a loop.
  ASSERT_TRUE(WriteImage({"TLabel", "L_Att1", {{"Caption", Value{std::string("-3")}}}}, bytes));
  std::size_t pos = 0;
  ASSERT_TRUE(ReadImage(bytes, pos));
  EXPECT_EQ(pos, first);
  const auto second = ReadImage(bytes, pos);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->name, "L_Att1");
  EXPECT_EQ(pos, bytes.size());
}

TEST(ComponentStreamTest, WritesTheLayoutByteForByte) {
  const ComponentImage box{"TCheckBox",
                           "CB_PreAmp",
                           {{"Left", Value{std::int64_t{16}}},
                            {"Top", Value{std::int64_t{200}}},
                            {"Caption", Value{std::string("Pre-amp")}},
                            {"Checked", Value{true}},
                            {"Color", Value{Ident{"clTeal"}}}}};
  // Left is 16 and fits one byte after tag 2. Top is 200, above the 127 a signed byte can hold, so
  // it takes tag 3 and two bytes, low byte first: C8 00. A bool is the tag alone.
  const Bytes expected = Build{}
                             .raw("TPF0")
                             .str("TCheckBox")
                             .str("CB_PreAmp")
                             .str("Left").u8({2, 16})
                             .str("Top").u8({3, 0xC8, 0x00})
                             .str("Caption").u8({6}).str("Pre-amp")
                             .str("Checked").u8({9})
                             .str("Color").u8({7}).str("clTeal")
                             .u8({0, 0})
                             .b;
  EXPECT_EQ(Encode(box), expected);
  EXPECT_EQ(Decode(expected), box);
}

TEST(ComponentStreamTest, WritesEachValueInItsSmallestForm) {
  const struct {
    const char* name;
    Value value;
    // These start with the tag. An extended value has eight mantissa bytes and then a word with
    // the sign and an exponent biased by 16383, low byte first. 1.0 gives the word 3FFF; -2.5 is
    // -1.25 times 2, so the exponent becomes 4000, the sign makes it C000, and the mantissa starts
    // with A0.
    Bytes bytes;
  } cases[] = {
      {"int8 low", Value{std::int64_t{-128}}, {2, 0x80}},
      {"int16 above int8", Value{std::int64_t{128}}, {3, 0x80, 0x00}},
      {"int16 low", Value{std::int64_t{-32768}}, {3, 0x00, 0x80}},
      {"int32 above int16", Value{std::int64_t{32768}}, {4, 0x00, 0x80, 0x00, 0x00}},
      {"int32 low", Value{std::int64_t{-2147483648LL}}, {4, 0x00, 0x00, 0x00, 0x80}},
      {"int64 above int32", Value{std::int64_t{2147483648LL}}, {19, 0, 0, 0, 0x80, 0, 0, 0, 0}},
      {"extended one", Value{1.0}, {5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
      {"extended -2.5", Value{-2.5}, {5, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
      {"false", Value{false}, {8}},
      {"nil", Value{Nil{}}, {13}},
      {"long string", Value{std::string(256, 'x')}, Build{}.u8({12, 0, 1, 0, 0}).raw(std::string(256, 'x')).b},
      {"set", Value{IdentSet{{"akLeft", "akTop"}}}, Build{}.u8({11}).str("akLeft").str("akTop").u8({0}).b},
      {"binary", Value{Binary{{7, 8, 9}}}, {10, 3, 0, 0, 0, 7, 8, 9}},
      {"list", Value{std::vector<Value>{Value{true}, Value{std::int64_t{5}}}}, {1, 9, 2, 5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ValueBytes(c.value), c.bytes);
  }
}

// Writes the low n bytes of v, lowest first. n may be at most 8, because a shift of a 64-bit value
// by 64 is undefined.
Bytes Le(std::uint64_t v, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

// The reader is wider than the writer: it takes floats of other sizes, integers wider than they
// need to be and strings in other encodings, and maps them to the same few value kinds.
TEST(ComponentStreamTest, ReadsTheFormsItDoesNotWrite) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    // The length in front of a UTF-16 string counts units, not bytes: 4 units are 8 bytes. The
    // extended rows share the mantissa of 1.0, so their last two bytes alone decide between
    // infinity, a power of two too large for a double and one too small for it.
    Bytes value;
    // Currency counts ten-thousandths, so 12345 reads as 1.2345. The date is a plain double, here
    // 2 to the 15th. In the UTF-16 row E9 becomes C3 A9, the pair D83D DE00 becomes the one
    // character F0 9F 98 80, and the lone D800 becomes the replacement character EF BF BD.
    Value expected;
  } cases[] = {
      {"double", Build{}.u8({21}).add(Le(0x3FF8000000000000ull, 8)).b, Value{1.5}},
      {"single", Build{}.u8({15}).add(Le(0x3E800000u, 4)).b, Value{0.25}},
      {"currency", Build{}.u8({16}).add(Le(12345, 8)).b, Value{1.2345}},
      {"date", Build{}.u8({17}).add(Le(0x40E0000000000000ull, 8)).b, Value{32768.0}},
      {"wide int8", Build{}.u8({19}).add(Le(~0ull, 8)).b, Value{std::int64_t{-1}}},
      {"extended infinity", Build{}.u8({5}).add(Le(1ull << 63, 8)).u8({0xFF, 0xFF}).b, Value{-inf}},
      {"extended beyond double", Build{}.u8({5}).add(Le(1ull << 63, 8)).u8({0xFE, 0x7F}).b, Value{inf}},
      {"extended below double", Build{}.u8({5}).add(Le(1ull << 63, 8)).u8({0x01, 0x00}).b, Value{0.0}},
      {"utf8", Build{}.u8({20, 2, 0, 0, 0, 0xC3, 0xA9}).b, Value{std::string("\xC3\xA9")}},
      {"utf16 with pair and lone surrogate",
       Build{}.u8({18, 4, 0, 0, 0, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8}).b,
       Value{std::string("\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = Decode(WithValue(c.value));
    ASSERT_TRUE(image);
    // Stops here on an empty list, before its first element would be read.
    ASSERT_EQ(image->properties.size(), 1u);
    EXPECT_EQ(image->properties[0].value, c.expected);
  }
}

TEST(ComponentStreamTest, SkipsPrefixesCollectionsAndChildren) {
  // Placed after the part to be skipped where that part comes before the properties' end, so
  // Checked is found only if the skipping stopped at exactly the right byte.
  const Bytes tail = Build{}.str("Checked").u8({9, 0}).b;  // a property, end of properties
  const struct {
    const char* name;
    // Prefix F2 is followed by an integer value, here tag 3 with 1. In a collection, 1 opens an
    // item, an integer before it is the item's order, and one zero ends the item while a further
    // one ends the collection. Child components sit between the end of the properties and the last
    // zero, and may have children themselves.
    Bytes bytes;
  } cases[] = {
      {"flags prefix", Build{}.raw("TPF0").u8({0xF1}).str("T").str("N").add(tail).u8({0}).b},
      {"prefix with child position", Build{}.raw("TPF0").u8({0xF2, 3, 1, 0}).str("T").str("N").add(tail).u8({0}).b},
      {"collection",
       Build{}.raw("TPF0").str("T").str("N")
           .str("Items").u8({14, 1}).str("Width").u8({2, 40, 0})  // item without order
           .u8({2, 7, 1}).str("Tag").u8({1, 6}).str("a").u8({0, 0})  // ordered item holding a list
           .u8({0})
           .add(tail).u8({0}).b},
      {"child component",
       Build{}.raw("TPF0").str("T").str("N").add(tail)
           .u8({0xF0}).str("TChild").str("C").str("Left").u8({2, 1, 0})
           .str("TGrandChild").str("").u8({0, 0})
           .u8({0})
           .u8({0}).b},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = Decode(c.bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, (ComponentImage{"T", "N", {{"Checked", Value{true}}}}));
  }
}

TEST(ComponentStreamTest, RefusesBadInput) {
  // The length promises ten bytes, but only the five of the text and the two closing zeros from
  // WithValue follow.
  const Bytes longString = Build{}.u8({12}).add(Le(10, 4)).raw("short").b;
  const struct {
    const char* name;
    // The wide string claims 0x80000001 units. Doubled in 32 bits that wraps to 2, and the two
    // closing zeros would then satisfy it, so the size must not be worked out that way. A class
    // name of 0xF0 bytes has a length byte that looks like a prefix and is refused even behind a
    // real prefix.
    Bytes bytes;
    // The lists that go one level too deep are properly closed, so depth alone is at fault. The
    // endless ones must fail at the limit too, before the missing end is noticed.
    StreamError error;
  } cases[] = {
      {"empty", {}, StreamError::Truncated},
      {"bad signature", Build{}.raw("TPF1").str("T").str("").u8({0, 0}).b, StreamError::BadSignature},
      {"text form", Build{}.raw("object Form1: TForm1").b, StreamError::BadSignature},
      {"unknown tag", WithValue({22}), StreamError::UnknownValueType},
      {"top tag", WithValue({0xFF}), StreamError::UnknownValueType},
      {"end marker as value", WithValue({0}), StreamError::BadStructure},
      {"collection inside list", WithValue({1, 14, 0, 0}), StreamError::BadStructure},
      {"collection item without list", WithValue({14, 9, 0}), StreamError::BadStructure},
      {"string past end", WithValue(longString), StreamError::Truncated},
      {"binary past end", WithValue(Build{}.u8({10}).add(Le(0xFFFFFFFF, 4)).b), StreamError::Truncated},
      {"wide string past end", WithValue(Build{}.u8({18}).add(Le(0x80000001, 4)).b), StreamError::Truncated},
      {"name past end", Build{}.raw("TPF0").u8({200}).raw("TShort").b, StreamError::Truncated},
      {"long class name after prefix", Build{}.raw("TPF0").u8({0xF0}).str(std::string(0xF0, 'c')).str("").u8({0, 0}).b,
       StreamError::BadStructure},
      {"set without end", WithValue(Build{}.u8({11}).str("akLeft").b), StreamError::Truncated},
      {"lists too deep", WithValue(Build{}.add(Bytes(kMaxNesting + 1, 1)).add(Bytes(kMaxNesting + 1, 0)).b),
       StreamError::TooDeep},
      {"endless lists", WithValue(Bytes(100000, 1)), StreamError::TooDeep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamError error{};
    EXPECT_FALSE(Decode(c.bytes, &error));
    EXPECT_EQ(error, c.error);
  }

  // The nesting limit holds for components as well. No zero closes a list of children here, so
  // each new child opens inside the one before it and the chain grows a thousand deep.
  Bytes children = Build{}.raw("TPF0").str("T").str("").u8({0}).b;
  for (int i = 0; i < 1000; ++i) children.insert(children.end(), {1, 'C', 0, 0});  // class, name, no properties
  StreamError error{};
  EXPECT_FALSE(Decode(children, &error));
  EXPECT_EQ(error, StreamError::TooDeep);
}

TEST(ComponentStreamTest, EveryCutFailsCleanly) {
  const Bytes whole = Encode(EveryKind(false));
  // Stops one short of the full size, which would decode. Each shorter prefix has to report
  // Truncated and no other error, since the bytes that are there are all valid.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    StreamError error{};
    std::size_t pos = 0;
    ASSERT_FALSE(ReadImage(cut, pos, &error)) << n;
    EXPECT_EQ(error, StreamError::Truncated) << n;
    EXPECT_EQ(pos, 0u);
  }
}

TEST(ComponentStreamTest, WriterRefusesWhatCouldNotBeReadBack) {
  // One more than a length byte can count.
  const std::string n256(256, 'n');
  const struct {
    const char* name;
    // An empty property name would read back as the end of the properties, and an empty set member
    // as the end of the set, so neither can be stored.
    ComponentImage image;
  } cases[] = {
      {"empty property name", {"T", "", {{"", Value{true}}}}},
      {"long property name", {"T", "", {{n256, Value{true}}}}},
      {"long component name", {"T", n256, {}}},
      {"class name like a prefix", {std::string(0xF0, 'c'), "", {}}},
      {"long identifier", {"T", "", {{"P", Value{Ident{n256}}}}}},
      {"empty set member", {"T", "", {{"P", Value{IdentSet{{"a", ""}}}}}}},
      {"long set member", {"T", "", {{"P", Value{IdentSet{{n256}}}}}}},
      {"too deep", {"T", "", {{"P", Nested(kMaxNesting + 1)}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with content so that a half-written image would show: a refusal must leave the
    // earlier bytes as they were.
    Bytes out{1, 2, 3};
    EXPECT_FALSE(WriteImage(c.image, out));
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
  }
  Bytes out;
  // 0xEF is the longest class name that can be stored, because length bytes from 0xF0 up are taken
  // for a prefix.
  EXPECT_TRUE(WriteImage({std::string(0xEF, 'c'), "", {}}, out));
}

TEST(ComponentStreamTest, LooksUpPropertiesByNameAndKind) {
  const ComponentImage image{"TEdit",
                             "E_Freq1",
                             {{"Enabled", Value{true}},
                              {"Text", Value{std::string("7.100.000")}},
                              {"Enabled", Value{false}},
                              {"Unknown", Value{IdentSet{}}}}};
  // Checks the pointer and not the bool behind it, which is false here.
  ASSERT_TRUE(image.Get<bool>("Enabled"));
  EXPECT_FALSE(*image.Get<bool>("Enabled"));  // the last one, as applying them in order leaves it
  EXPECT_EQ(*image.Get<std::string>("Text"), "7.100.000");
  // A property of another kind gives null just as a missing one does, so a caller has one case to
  // handle.
  EXPECT_EQ(image.Get<bool>("Text"), nullptr);
  EXPECT_EQ(image.Find("Missing"), nullptr);
}

// Whatever the reader accepts, the writer can store again unchanged.
void CheckAnyInput(const Bytes& bytes) {
  std::size_t pos = 0;
  const auto image = ReadImage(bytes, pos);
  if (!image) {
    ASSERT_EQ(pos, 0u);
    return;
  }
  ASSERT_LE(pos, bytes.size());
  Bytes again;
  ASSERT_TRUE(WriteImage(*image, again));
  std::size_t pos2 = 0;
  const auto reread = ReadImage(again, pos2);
  ASSERT_TRUE(reread);
  Bytes third;
  ASSERT_TRUE(WriteImage(*reread, third));
  // Compares the two written forms, not the input, because the reader also accepts forms the
  // writer does not make and skips children. Bytes are compared and not images, since a NaN would
  // make equal images differ.
  ASSERT_EQ(third, again);
}

TEST(ComponentStreamTest, SurvivesRandomAndMutatedInput) {
  // The fixed seed gives the same inputs on each run, so a failing round can be repeated.
  std::mt19937 rng(537);
  auto byte = [&] { return static_cast<std::uint8_t>(rng()); };
  for (int i = 0; i < 2000; ++i) {
    // Odd rounds begin with the signature, which random bytes would hardly ever hit; even rounds
    // are random from the first byte.
    Bytes bytes = i % 2 ? Bytes{'T', 'P', 'F', '0'} : Bytes{};
    bytes.resize(bytes.size() + rng() % 64);
    for (std::size_t k = bytes.empty() ? 0 : 4 * (i % 2); k < bytes.size(); ++k) {
      // Mostly small values, so tags and lengths make sense often enough to go deep.
      bytes[k] = rng() % 4 ? byte() % 24 : byte();
    }
    // A failed ASSERT only leaves CheckAnyInput. This wrapper ends the test too, and the message
    // tells the round.
    ASSERT_NO_FATAL_FAILURE(CheckAnyInput(bytes)) << "random " << i;
  }
  const Bytes valid = Encode(EveryKind());
  const Bytes small = Encode({"TComboBox", "C_Ant1", {{"ItemIndex", Value{std::int64_t{2}}},
                                                      {"Items.Strings", Value{std::vector<Value>{Value{std::string("PEV5")}}}}}});
  for (int i = 0; i < 3000; ++i) {
    // Two rounds in three damage the small stream, where a change is likely to hit a tag, a length
    // or a name. In the large one most bytes are the text of Huge.
    Bytes bytes = i % 3 ? small : valid;
    for (int m = 1 + rng() % 4; m > 0; --m) {
      const std::size_t at = rng() % bytes.size();
      switch (rng() % 4) {
        case 0: bytes[at] = byte(); break;
        case 1: bytes[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
        case 2: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), byte()); break;
        case 3: bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at)); break;
      }
      // Keeps rng() % bytes.size() above from dividing by zero if an erase took the last byte.
      if (bytes.empty()) bytes.push_back(byte());
    }
    ASSERT_NO_FATAL_FAILURE(CheckAnyInput(bytes)) << "mutation " << i;
  }
}

}  // namespace
