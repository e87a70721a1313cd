/*
 * Converts between bytes and component images: a signature, class name, name, properties and
 * children, with numbers in little-endian order. ReadImage and WriteImage each set up a Reader or
 * Writer for a single image. The Reader descends recursively and keeps only the outermost
 * component's properties; children and collections are parsed just to find where they end. The
 * Writer emits those properties and an empty child list. When either function reports failure, the
 * caller's position or buffer is as it was before, so images can be stored back to back.
 */
#include "platform/component_stream.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace forms {
namespace {

// The byte in front of each value. The numbers are part of the stored format, so they must not be
// reassigned. vaNull holds no value: it ends lists, property lists, collections and child lists.
enum Tag : std::uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
};

constexpr std::uint8_t kSignature[4] = {'T', 'P', 'F', '0'};
constexpr std::uint8_t kFlagsMask = 0xF0;
constexpr std::uint8_t kFlagChildPos = 0x02;
// A class name whose length byte looks like a filer-flags prefix would be
// misread without one; refused both ways so reading and writing agree.
constexpr std::size_t kMaxClassName = 0xEF;
constexpr std::size_t kMaxShortString = 0xFF;

// 80-bit x87 layout: 64-bit mantissa with explicit integer bit, then sign and
// 15-bit exponent biased by 16383.
constexpr int kExtendedBias = 16383;

// The value is mantissa * 2^(exponent - 16383 - 63); the 63 is there because the integer bit is
// bit 63. For 1.0 the mantissa is 2^63 and the exponent 16383, giving 2^63 * 2^-63. A mantissa
// with more than 53 significant bits is rounded to fit a double.
double DecodeExtended(std::uint64_t mantissa, std::uint16_t signExp) {
  const bool negative = (signExp & 0x8000) != 0;
  const int exponent = signExp & 0x7FFF;
  double r;
  if (exponent == 0x7FFF) {
    // The shift drops the explicit integer bit, so the fraction alone decides between infinity and
    // NaN.
    r = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  } else {
    // Exponent 0 marks zero and denormals, which share the scale of exponent 1.
    const int unbiased = (exponent == 0 ? 1 : exponent) - kExtendedBias - 63;
    r = std::ldexp(static_cast<double>(mantissa), unbiased);
  }
  return negative ? -r : r;
}

void EncodeExtended(double d, std::uint64_t& mantissa, std::uint16_t& signExp) {
  signExp = std::signbit(d) ? 0x8000 : 0;
  if (std::isnan(d)) {
    // Integer bit plus top fraction bit make a quiet NaN; the payload of d is not carried over.
    mantissa = 0xC000000000000000ull;
    signExp |= 0x7FFF;
  } else if (std::isinf(d)) {
    mantissa = 0x8000000000000000ull;
    signExp |= 0x7FFF;
  } else if (d == 0) {
    mantissa = 0;
  } else {
    // Every double, subnormals too, is a normal extended: exact.
    int e = 0;
    const double f = std::frexp(std::fabs(d), &e);  // f in [0.5, 1)
    // Since f is at least 0.5 and below 1, f * 2^64 sets the integer bit and still fits 64 bits.
    // For 1.0, f is 0.5 and e is 1: the mantissa is 2^63 and the stored exponent 1 - 1 + 16383.
    mantissa = static_cast<std::uint64_t>(std::ldexp(f, 64));
    signExp |= static_cast<std::uint16_t>(e - 1 + kExtendedBias);
  }
}

// Expects a code point up to 0x10FFFF that is no surrogate, which Utf16ToUtf8 ensures. U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::uint8_t* p, std::size_t units) {
  std::string out;
  out.reserve(units);
  // Builds each unit from two bytes, so p needs no alignment and the host's byte order has no
  // effect.
  auto unit = [p](std::size_t i) { return static_cast<std::uint32_t>(p[2 * i] | (p[2 * i + 1] << 8)); };
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra increment keeps the low half from being read again as unpaired.
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      u = 0xFFFD;
    }
    AppendUtf8(u, out);
  }
  return out;
}

// A cursor over bytes that the caller owns. Its reading methods return false on failure and their
// callers stop at once, so error_ keeps the first cause and pos_ stays wherever parsing ended.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> data, std::size_t pos) : data_(data), pos_(pos) {}

  std::size_t Pos() const { return pos_; }
  // Meaningful only after Image has returned false, because error_ starts as Truncated.
  StreamError Error() const { return error_; }

  bool Image(ComponentImage& image) {
    const std::uint8_t* sig = nullptr;
    if (!Take(4, sig)) return false;
    if (std::memcmp(sig, kSignature, 4) != 0) return Fail(StreamError::BadSignature);
    return Component(&image, 0);
  }

 private:
  bool Fail(StreamError e) {
    error_ = e;
    return false;
  }

  bool Take(std::size_t n, const std::uint8_t*& p) {
    // Compares n with what remains instead of adding it to pos_, so a huge length cannot wrap
    // around. The first test keeps the subtraction from underflowing when the start position lies
    // past the end.
    if (pos_ > data_.size() || n > data_.size() - pos_) return Fail(StreamError::Truncated);
    p = data_.data() + pos_;
    pos_ += n;
    return true;
  }

  // Leaves pos_ alone, for places where the next byte is either an end marker or the start of an
  // item that must be read whole.
  bool Peek(std::uint8_t& b) {
    if (pos_ >= data_.size()) return Fail(StreamError::Truncated);
    b = data_[pos_];
    return true;
  }

  template <class T>
  bool Little(T& out) {
    const std::uint8_t* p = nullptr;
    if (!Take(sizeof(T), p)) return false;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    out = static_cast<T>(v);
    return true;
  }

  bool Text(std::size_t n, std::string& out) {
    const std::uint8_t* p = nullptr;
    if (!Take(n, p)) return false;
    out.assign(reinterpret_cast<const char*>(p), n);
    return true;
  }

  bool ShortString(std::string& out) {
    std::uint8_t n = 0;
    return Little(n) && Text(n, out);
  }

  bool LongText(std::string& out) {
    std::uint32_t n = 0;
    return Little(n) && Text(n, out);
  }

  bool Skip(std::size_t n) {
    const std::uint8_t* p = nullptr;
    return Take(n, p);
  }

  // Integer payload of an already taken tag (a child position, a collection order).
  bool IntegerAfter(std::uint8_t tag) {
    switch (tag) {
      case vaInt8: return Skip(1);
      case vaInt16: return Skip(2);
      case vaInt32: return Skip(4);
      default: return Fail(StreamError::BadStructure);
    }
  }

  // Tags of one kind share one alternative: integers of every width become int64, floats and
  // currency become double, strings become std::string. An image written back can therefore carry
  // other tags than it was read with. depth counts the enclosing lists, collections and
  // components, which bounds the recursion.
  bool ReadValue(Value& out, int depth) {
    std::uint8_t tag = 0;
    if (!Little(tag)) return false;
    switch (tag) {
      case vaInt8: return Int<std::int8_t>(out);
      case vaInt16: return Int<std::int16_t>(out);
      case vaInt32: return Int<std::int32_t>(out);
      case vaInt64: return Int<std::int64_t>(out);
      case vaFalse: out.v = false; return true;
      case vaTrue: out.v = true; return true;
      case vaNil: out.v = Nil{}; return true;
      case vaString: return Str(out, &Reader::ShortString);
      case vaLString:
      // These bytes are kept as they stand; only vaWString is converted to UTF-8.
      case vaUTF8String: return Str(out, &Reader::LongText);
      case vaWString: {
        std::uint32_t units = 0;
        const std::uint8_t* p = nullptr;
        if (!Little(units)) return false;
        // Divides the remaining size because doubling units could overflow a 32-bit size_t:
        // 0x80000001 units would come out as 2 bytes.
        if (units > (data_.size() - pos_) / 2) return Fail(StreamError::Truncated);
        if (!Take(2 * static_cast<std::size_t>(units), p)) return false;
        out.v = Utf16ToUtf8(p, units);
        return true;
      }
      case vaIdent: {
        Ident id;
        if (!ShortString(id.name)) return false;
        out.v = std::move(id);
        return true;
      }
      case vaExtended: {
        std::uint64_t mantissa = 0;
        std::uint16_t signExp = 0;
        if (!Little(mantissa) || !Little(signExp)) return false;
        out.v = DecodeExtended(mantissa, signExp);
        return true;
      }
      case vaDouble:
      // A date stays a plain number, so writing it back gives vaExtended.
      case vaDate: return Float<double, std::uint64_t>(out);
      case vaSingle: return Float<float, std::uint32_t>(out);
      case vaCurrency: {
        std::int64_t scaled = 0;
        if (!Little(scaled)) return false;
        // Currency is fixed point with four decimals: 12345 reads as 1.2345.
        out.v = static_cast<double>(scaled) / 10000.0;
        return true;
      }
      case vaBinary: {
        std::uint32_t n = 0;
        const std::uint8_t* p = nullptr;
        if (!Little(n) || !Take(n, p)) return false;
        out.v = Binary{std::vector<std::uint8_t>(p, p + n)};
        return true;
      }
      case vaSet: {
        IdentSet set;
        for (;;) {
          std::string member;
          if (!ShortString(member)) return false;
          // A set has no count; a zero-length name ends it.
          if (member.empty()) break;
          set.members.push_back(std::move(member));
        }
        out.v = std::move(set);
        return true;
      }
      case vaList: {
        if (depth + 1 > kMaxNesting) return Fail(StreamError::TooDeep);
        std::vector<Value> items;
        for (;;) {
          std::uint8_t next = 0;
          if (!Peek(next)) return false;
          // The tag is only peeked at, since ReadValue must take it itself when it belongs to an
          // item.
          if (next == vaNull) break;
          Value item;
          if (!ReadValue(item, depth + 1)) return false;
          items.push_back(std::move(item));
        }
        ++pos_;
        out.v = std::move(items);
        return true;
      }
      case vaNull:
      // vaNull is only an end marker, and a collection is accepted only directly as a property's
      // value, where Properties handles it before calling here.
      case vaCollection: return Fail(StreamError::BadStructure);
      default: return Fail(StreamError::UnknownValueType);
    }
  }

  template <class T>
  bool Int(Value& out) {
    std::make_unsigned_t<T> bits = 0;
    if (!Little(bits)) return false;
    // The cast to T comes first so that the sign extends: byte 0xFE under vaInt8 gives -2, not
    // 254.
    out.v = static_cast<std::int64_t>(static_cast<T>(bits));
    return true;
  }

  template <class F, class Bits>
  bool Float(Value& out) {
    Bits bits = 0;
    if (!Little(bits)) return false;
    F f;
    std::memcpy(&f, &bits, sizeof f);
    out.v = static_cast<double>(f);
    return true;
  }

  bool Str(Value& out, bool (Reader::*read)(std::string&)) {
    std::string s;
    if (!(this->*read)(s)) return false;
    out.v = std::move(s);
    return true;
  }

  // Items: [order integer] vaList, properties, vaNull; then vaNull.
  bool SkipCollection(int depth) {
    if (depth + 1 > kMaxNesting) return Fail(StreamError::TooDeep);
    for (;;) {
      // The first byte ends the collection, opens an item, or is the tag of an order number before
      // it: 02 05 01 opens an item with order 5.
      std::uint8_t tag = 0;
      if (!Little(tag)) return false;
      if (tag == vaNull) return true;
      if (tag != vaList) {
        if (!IntegerAfter(tag) || !Little(tag)) return false;
        if (tag != vaList) return Fail(StreamError::BadStructure);
      }
      if (!Properties(nullptr, depth + 1)) return false;
    }
  }

  // Name and value pairs up to vaNull; collections are read and dropped.
  bool Properties(std::vector<Property>* out, int depth) {
    for (;;) {
      std::uint8_t next = 0;
      if (!Peek(next)) return false;
      // A property starts with the length of its name, so a zero byte here can only be the end
      // marker.
      if (next == vaNull) {
        ++pos_;
        return true;
      }
      Property prop;
      if (!ShortString(prop.name) || !Peek(next)) return false;
      // The name is dropped along with the collection, so Find does not see such a property.
      if (next == vaCollection) {
        ++pos_;
        if (!SkipCollection(depth)) return false;
        continue;
      }
      if (!ReadValue(prop.value, depth)) return false;
      if (out) out->push_back(std::move(prop));
    }
  }

  // [filer flags [child position]] class name, name, properties, children, vaNull.
  bool Component(ComponentImage* out, int depth) {
    std::uint8_t next = 0;
    if (!Peek(next)) return false;
    // The prefix is optional: 0xF2 announces flags and a child position, while 0x07 is already the
    // length of a seven-byte class name.
    if ((next & kFlagsMask) == kFlagsMask) {
      ++pos_;
      if (next & kFlagChildPos) {
        std::uint8_t tag = 0;
        if (!Little(tag) || !IntegerAfter(tag)) return false;
      }
    }
    ComponentImage image;
    if (!ShortString(image.className) || !ShortString(image.name)) return false;
    // Only a name behind a prefix can get here with such a length; without one, the length byte
    // would have been taken for flags. The Writer emits no prefix and could not write this name
    // back.
    if (image.className.size() > kMaxClassName) return Fail(StreamError::BadStructure);
    if (!Properties(&image.properties, depth)) return false;
    for (;;) {
      if (!Peek(next)) return false;
      if (next == vaNull) break;
      if (depth + 1 > kMaxNesting) return Fail(StreamError::TooDeep);
      // Passing null discards the child, but it must still parse correctly or the whole image
      // fails.
      if (!Component(nullptr, depth + 1)) return false;
    }
    ++pos_;
    // Handed over only once the whole component has parsed, so a failure leaves the target
    // untouched.
    if (out) *out = std::move(image);
    return true;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_;
  StreamError error_ = StreamError::Truncated;
};

// Appends to a vector that the caller owns and that must outlive it. A method that returns false
// may have left part of an image there, which WriteImage cuts off.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

  bool Image(const ComponentImage& image) {
    out_.insert(out_.end(), std::begin(kSignature), std::end(kSignature));
    if (image.className.size() > kMaxClassName) return false;
    if (!ShortString(image.className) || !ShortString(image.name)) return false;
    for (const Property& p : image.properties) {
      // An empty name would put down the same zero byte that ends the property list, and the
      // Reader would stop there. Each value starts at depth 0, as the outermost component's values
      // do in the Reader, so both apply the same nesting limit.
      if (p.name.empty() || !ShortString(p.name) || !WriteValue(p.value, 0)) return false;
    }
    out_.push_back(vaNull);  // end of properties
    out_.push_back(vaNull);  // end of (no) children
    return true;
  }

 private:
  template <class T>
  void Little(T v) {
    // Widening a negative value keeps its low bytes in two's complement: a 16-bit -2 is written as
    // FE FF.
    for (std::size_t i = 0; i < sizeof(T); ++i) out_.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
  }

  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }

  bool ShortString(const std::string& s) {
    if (s.size() > kMaxShortString) return false;
    out_.push_back(static_cast<std::uint8_t>(s.size()));
    Bytes(s.data(), s.size());
    return true;
  }

  bool Counted(std::size_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max()) return false;
    Little(static_cast<std::uint32_t>(n));
    return true;
  }

  // Picks the shortest tag that holds v: 127 goes out as vaInt8 and 128 as vaInt16. The Reader
  // widens them all again, so the value survives.
  void Int(std::int64_t v) {
    if (v >= INT8_MIN && v <= INT8_MAX) {
      out_.push_back(vaInt8);
      Little(static_cast<std::int8_t>(v));
    } else if (v >= INT16_MIN && v <= INT16_MAX) {
      out_.push_back(vaInt16);
      Little(static_cast<std::int16_t>(v));
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
      out_.push_back(vaInt32);
      Little(static_cast<std::int32_t>(v));
    } else {
      out_.push_back(vaInt64);
      Little(v);
    }
  }

  // Returns false when a name or count is too long for its length field, a set member is empty, or
  // lists nest too deeply. Nested calls pass the failure up.
  bool WriteValue(const Value& value, int depth) {
    const auto& v = value.v;
    if (std::holds_alternative<Nil>(v)) {
      out_.push_back(vaNil);
    } else if (const bool* b = std::get_if<bool>(&v)) {
      out_.push_back(*b ? vaTrue : vaFalse);
    } else if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) {
      Int(*i);
    } else if (const double* d = std::get_if<double>(&v)) {
      // Extended, as the 32-bit platform writes floats; holds any double exactly.
      std::uint64_t mantissa = 0;
      std::uint16_t signExp = 0;
      EncodeExtended(*d, mantissa, signExp);
      // The mantissa's eight bytes come before the two of sign and exponent, in the order the
      // Reader takes them; 1.0 ends in FF 3F.
      out_.push_back(vaExtended);
      Little(mantissa);
      Little(signExp);
    } else if (const std::string* s = std::get_if<std::string>(&v)) {
      // 255 bytes still fit the one-byte length; 256 need vaLString and its four-byte count.
      if (s->size() <= kMaxShortString) {
        out_.push_back(vaString);
        return ShortString(*s);
      }
      out_.push_back(vaLString);
      if (!Counted(s->size())) return false;
      Bytes(s->data(), s->size());
    } else if (const Ident* id = std::get_if<Ident>(&v)) {
      out_.push_back(vaIdent);
      return ShortString(id->name);
    } else if (const IdentSet* set = std::get_if<IdentSet>(&v)) {
      out_.push_back(vaSet);
      for (const std::string& m : set->members) {
        // An empty member would be read as the end of the set.
        if (m.empty() || !ShortString(m)) return false;
      }
      out_.push_back(0);
    } else if (const Binary* bin = std::get_if<Binary>(&v)) {
      out_.push_back(vaBinary);
      if (!Counted(bin->bytes.size())) return false;
      Bytes(bin->bytes.data(), bin->bytes.size());
    } else {
      if (depth + 1 > kMaxNesting) return false;
      out_.push_back(vaList);
      for (const Value& item : std::get<std::vector<Value>>(v)) {
        if (!WriteValue(item, depth + 1)) return false;
      }
      out_.push_back(vaNull);
    }
    return true;
  }

  std::vector<std::uint8_t>& out_;
};

}  // namespace

// Searches from the back, so the last of several properties with the same name wins. Names must
// match exactly, case included. The pointer leads into properties and is good only until that
// vector changes; null means no match.
const Value* ComponentImage::Find(std::string_view prop) const {
  for (auto it = properties.rbegin(); it != properties.rend(); ++it) {
    if (it->name == prop) return &it->value;
  }
  return nullptr;
}

// On success pos becomes the first byte after the image, ready for the next call, and error is not
// written. On failure pos keeps its value and error, if given, receives the cause.
std::optional<ComponentImage> ReadImage(std::span<const std::uint8_t> data, std::size_t& pos, StreamError* error) {
  Reader reader(data, pos);
  ComponentImage image;
  if (!reader.Image(image)) {
    if (error) *error = reader.Error();
    return std::nullopt;
  }
  pos = reader.Pos();
  return image;
}

bool WriteImage(const ComponentImage& image, std::vector<std::uint8_t>& out) {
  const std::size_t start = out.size();
  if (Writer(out).Image(image)) return true;
  // Removes the partial image, signature included, and keeps whatever out held before.
  out.resize(start);
  return false;
}

}  // namespace forms
