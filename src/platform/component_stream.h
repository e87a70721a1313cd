#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Component images in the binary component-stream layout of form resources:
// "TPF0", class and component name, typed properties, end-of-list markers.
// Stands in for the platform's component streaming; knows no control class.
namespace forms {

// An identifier value, such as a colour name or an enumeration value.
struct Ident {
  std::string name;
  bool operator==(const Ident&) const = default;
};

// A set value: the names of its members.
struct IdentSet {
  std::vector<std::string> members;
  bool operator==(const IdentSet&) const = default;
};

struct Binary {
  std::vector<std::uint8_t> bytes;
  bool operator==(const Binary&) const = default;
};

struct Nil {
  bool operator==(const Nil&) const = default;
};

// A property value. Integers of any stored width read as int64; floating
// values of any stored kind read as double; every string kind reads as bytes
// (UTF-16 converted to UTF-8).
struct Value {
  std::variant<Nil, bool, std::int64_t, double, std::string, Ident, IdentSet, Binary, std::vector<Value>> v;
  bool operator==(const Value&) const = default;
};

struct Property {
  std::string name;
  Value value;
  bool operator==(const Property&) const = default;
};

struct ComponentImage {
  std::string className;
  std::string name;
  std::vector<Property> properties;  // in stream order

  void Add(std::string prop, Value value) { properties.push_back({std::move(prop), std::move(value)}); }
  // The last value stored under this name, as the platform would apply it.
  const Value* Find(std::string_view prop) const;
  // The value under this name when it holds a T; otherwise nullptr.
  template <class T>
  const T* Get(std::string_view prop) const {
    const Value* value = Find(prop);
    return value ? std::get_if<T>(&value->v) : nullptr;
  }
  bool operator==(const ComponentImage&) const = default;
};

// Lists nested deeper than this are refused by the reader and the writer.
inline constexpr int kMaxNesting = 16;

enum class StreamError {
  Truncated,         // a length or a value runs past the end
  BadSignature,      // not "TPF0"
  UnknownValueType,  // a value tag outside the layout
  BadStructure,      // an end marker where a value must be, a bad collection item,
                     // a class name over 239 bytes
  TooDeep,           // nesting beyond kMaxNesting
};

// Reads one image at `pos` and advances `pos` past it. On failure returns
// nullopt, sets *error when given, and leaves `pos` unchanged.
// Collection-valued properties and child components are read and dropped.
std::optional<ComponentImage> ReadImage(std::span<const std::uint8_t> data, std::size_t& pos,
                                        StreamError* error = nullptr);

// Appends one image to `out`. Fails, leaving `out` as it was, for what the
// reader could not read back: an empty property name or set member, a name
// or identifier over 255 bytes, a class name over 239, nesting beyond kMaxNesting.
bool WriteImage(const ComponentImage& image, std::vector<std::uint8_t>& out);

}  // namespace forms
