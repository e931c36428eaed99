#include "results/json_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <istream>
#include <streambuf>
#include <vector>

namespace {

using Json = nlohmann::json;

// The fields whose values are passed over: every round's time.
constexpr std::string_view kSkippedFields[] = {"round_ms_per_thread"};

std::string TooLargeError(bool read) {
  return "larger than " + std::to_string(kMaxResultBytes >> 30) + " GiB, which no result is" +
         (read ? " (only that much was read)" : "");
}

// Watches the bytes before the parser sees them: a text, a number or a run of
// blanks longer than kMaxTokenBytes ends the reading (the parser would hold a
// copy of all of it). Fed in pieces; the pieces need not end between tokens.
class TokenLengthWatch {
 public:
  // False, from the first byte too many on.
  bool Feed(const char* bytes, std::size_t size) {
    for (std::size_t index = 0; index < size && !over_; ++index) {
      const char byte = bytes[index];
      if (in_text_) {
        if (escaped_) {
          escaped_ = false;
        } else if (byte == '\\') {
          escaped_ = true;
        } else if (byte == '"') {
          in_text_ = false;
          run_ = 0;
          continue;
        }
      } else if (byte == '"' || byte == '{' || byte == '}' || byte == '[' || byte == ']' ||
                 byte == ',' || byte == ':') {
        in_text_ = byte == '"';
        run_ = 0;
        continue;
      }
      over_ = ++run_ > kMaxTokenBytes;
    }
    return !over_;
  }

  static std::string Error() {
    return "holds a text, a number or a run of blanks longer than " +
           std::to_string(kMaxTokenBytes >> 20) + " MiB, which no result does";
  }

 private:
  std::size_t run_ = 0;
  bool in_text_ = false;
  bool escaped_ = false;
  bool over_ = false;
};

// Builds the value as nlohmann's own parser would, within the bounds. The
// parser under it keeps its own stack, not the machine's, so only the value
// built here could grow too deep.
class BoundedBuilder {
 public:
  explicit BoundedBuilder(JsonDetail detail) : whole_(detail == JsonDetail::kWhole) {}

  bool null() { return Put(Json()); }
  bool boolean(bool value) { return Put(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return Put(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return Put(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t& /*text*/) {
    // 1e999 reads as infinity: no JSON number, and none of a result's.
    if (!std::isfinite(value)) return Fail("not JSON (a number out of range)");
    return Put(Json(value));
  }
  bool string(Json::string_t& value) { return Put(Json(std::move(value))); }
  bool binary(Json::binary_t& /*value*/) { return Fail("not JSON"); }
  bool start_object(std::size_t /*size*/) { return Open(Json::object()); }
  bool start_array(std::size_t /*size*/) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(Json::string_t& name) {
    if (skipping_ == 0) {
      key_ = std::move(name);
      if (!whole_) {
        for (const std::string_view skipped : kSkippedFields) skip_next_ |= key_ == skipped;
      }
    }
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& /*error*/) {
    return Fail("not JSON");
  }

  Json& Value() { return root_; }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(std::string error) {
    if (error_.empty()) error_ = std::move(error);
    return false;
  }

  // Puts a value where the parser is: the root, the next item of a list or
  // the field just named. Returns where it went.
  Json* Place(Json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Json& field = parent[key_];
    field = std::move(value);
    return &field;
  }

  bool Put(Json&& value) {
    if (skipping_ == 0 && !skip_next_) Place(std::move(value));
    skip_next_ = false;
    return true;
  }

  bool Open(Json&& container) {
    if (++depth_ > kMaxJsonDepth) {
      return Fail("nested deeper than " + std::to_string(kMaxJsonDepth) +
                  " levels, which no result is");
    }
    if (skipping_ > 0 || skip_next_) {
      ++skipping_;
      skip_next_ = false;
      return true;
    }
    open_.push_back(Place(std::move(container)));
    return true;
  }

  bool Close() {
    --depth_;
    if (skipping_ > 0) {
      --skipping_;
    } else {
      // A parent holds no pointer into its children while one is open, so
      // the pointers on the stack stay valid.
      open_.pop_back();
    }
    return true;
  }

  Json root_;
  std::vector<Json*> open_;
  std::string key_;
  std::string error_;
  int depth_ = 0;
  bool whole_;        // keep the round times too
  int skipping_ = 0;  // depth inside a value that is passed over
  bool skip_next_ = false;
};

JsonInput Finish(bool parsed, BoundedBuilder& builder) {
  JsonInput input;
  if (parsed && builder.Error().empty()) {
    input.value = std::move(builder.Value());
  } else {
    input.value = Json(Json::value_t::discarded);
    input.error = builder.Error().empty() ? "not JSON" : builder.Error();
  }
  return input;
}

// A file's bytes for a stream, read in pieces, ending after kMaxResultBytes.
class CappedFileBuffer : public std::streambuf {
 public:
  explicit CappedFileBuffer(int fd) : fd_(fd) {}

  bool Capped() const { return capped_; }
  bool TokenTooLong() const { return token_too_long_; }
  int Error() const { return error_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (total_ >= kMaxResultBytes) {
      // One byte more tells a file of exactly the cap from a longer one.
      char extra = 0;
      capped_ = ReadSome(&extra, 1) > 0;
      return traits_type::eof();
    }
    const std::size_t wanted = std::min(sizeof buffer_, kMaxResultBytes - total_);
    const ssize_t count = ReadSome(buffer_, wanted);
    if (count <= 0) return traits_type::eof();
    if (!watch_.Feed(buffer_, static_cast<std::size_t>(count))) {
      token_too_long_ = true;
      return traits_type::eof();
    }
    total_ += static_cast<std::size_t>(count);
    setg(buffer_, buffer_, buffer_ + count);
    return traits_type::to_int_type(*gptr());
  }

 private:
  ssize_t ReadSome(char* into, std::size_t size) {
    for (;;) {
      const ssize_t count = read(fd_, into, size);
      if (count >= 0) return count;
      if (errno != EINTR) {
        error_ = errno;
        return -1;
      }
    }
  }

  int fd_;
  char buffer_[65536];
  std::size_t total_ = 0;
  bool capped_ = false;
  bool token_too_long_ = false;
  TokenLengthWatch watch_;
  int error_ = 0;
};

}  // namespace

JsonInput ParseJsonInput(std::string_view text, JsonDetail detail) {
  BoundedBuilder builder(detail);
  if (text.size() > kMaxResultBytes) {
    JsonInput input;
    input.value = Json(Json::value_t::discarded);
    input.error = TooLargeError(false);
    return input;
  }
  if (TokenLengthWatch watch; !watch.Feed(text.data(), text.size())) {
    JsonInput input;
    input.value = Json(Json::value_t::discarded);
    input.error = TokenLengthWatch::Error();
    return input;
  }
  const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder);
  return Finish(parsed, builder);
}

JsonInput ReadJsonFile(const std::filesystem::path& file, JsonDetail detail) {
  JsonInput input;
  input.value = Json(Json::value_t::discarded);
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    input.error = "cannot read it: " + std::string(std::strerror(errno));
    return input;
  }
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(fd);
    input.error = "cannot read it: " + std::string(std::strerror(EISDIR));
    return input;
  }
  // A file's size says it at once; a pipe's or a device's is found by reading.
  if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) > kMaxResultBytes) {
    close(fd);
    input.error = TooLargeError(false);
    return input;
  }
  CappedFileBuffer buffer(fd);
  std::istream stream(&buffer);
  BoundedBuilder builder(detail);
  const bool parsed = Json::sax_parse(stream, &builder);
  close(fd);
  if (buffer.Error() != 0) {
    input.error = "cannot read it: " + std::string(std::strerror(buffer.Error()));
  } else if (buffer.TokenTooLong()) {
    input.error = TokenLengthWatch::Error();
  } else if (buffer.Capped()) {
    input.error = TooLargeError(true);
  } else {
    input = Finish(parsed, builder);
  }
  return input;
}
