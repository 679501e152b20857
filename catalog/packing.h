// Plain values packed into bytes and read back: native integers and doubles,
// texts with their length. The frames of the TCD reader's child and the
// records of a catalogue's index are written with these.
#pragma once
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace catalog {

class Packer {
 public:
  void u32(uint32_t v) { raw(&v, sizeof v); }
  void i32(int32_t v) { raw(&v, sizeof v); }
  void f64(double v) { raw(&v, sizeof v); }
  void text(std::string_view s) {
    u32(static_cast<uint32_t>(s.size()));
    buffer_.append(s.data(), s.size());
  }
  const std::string& bytes() const { return buffer_; }
  // The bytes as a frame: a tag byte, a 32-bit length and the payload.
  std::string frame(char tag) const {
    std::string out(1, tag);
    const uint32_t n = static_cast<uint32_t>(buffer_.size());
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    return out + buffer_;
  }

 private:
  void raw(const void* p, size_t n) { buffer_.append(static_cast<const char*>(p), n); }
  std::string buffer_;
};

// Reads packed values; reading past the end throws std::length_error.
class Unpacker {
 public:
  explicit Unpacker(std::string_view data) : data_(data) {}
  uint32_t u32() { return take<uint32_t>(); }
  int32_t i32() { return take<int32_t>(); }
  double f64() { return take<double>(); }
  std::string text() {
    const uint32_t n = u32();
    if (n > data_.size() - pos_) throw std::length_error("frame cut short");
    std::string s(data_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  bool at_end() const { return pos_ == data_.size(); }

 private:
  template <typename T>
  T take() {
    if (sizeof(T) > data_.size() - pos_) throw std::length_error("frame cut short");
    T v;
    std::memcpy(&v, data_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return v;
  }
  std::string_view data_;
  size_t pos_ = 0;
};

}  // namespace catalog
