// The journal of waiting saves: typed values under a statement's key, written whole.
#include "store/SaveJournal.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "store/KeepAside.h"

namespace store {

namespace {

// Turns a list of statement keys with typed values into a line-based text and back, and replaces
// the file that holds it in one step. Write checks the keys, formats the text in memory, and puts
// it under a second name before the rename. Read pulls the file into memory under a size limit and
// hands it to Reader, whose grammar mirrors what Format and ValueText produce, so the two sides
// have to change together. The only state kept between calls is the file's path.
const char* const kHeader = "quillmere-pending 1\n";

// The slash stays on the folder, so a file directly under the root gives "/" and not an empty
// path. A bare file name gives ".".
std::string FolderOf(const std::string& file) {
  size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash + 1);
}

// Write and Reader share this test. Blanks and line breaks are what end a key in a "save" line, so
// keeping them out of keys keeps the line readable.
bool KeyIsPlain(const std::string& key) {
  if (key.empty() || key.size() > SaveJournal::kMaxKey) return false;
  for (char c : key)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

// write may take only part of the text, so the loop goes on from where it stopped. An interrupted
// call is tried again; a result of 0 counts as failure, or the loop might never end.
bool WriteAll(int fd, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// Reads the journal's form strictly, from the front; any doubt is a failure.
class Reader {
 public:
  // Only a reference is kept, so the text has to outlive the reader.
  explicit Reader(const std::string& text) : s_(text) {}

  // Entries gather in a local list and reach `out` only after the end mark has been checked, so a
  // failure leaves the caller's list as it was. One entry with two values reads "entries 1", "save
  // a-b 2", "I5", "N", "end", each on its own line.
  bool Read(std::vector<SaveJournal::Entry>& out, std::string& why) {
    if (s_.compare(0, std::strlen(kHeader), kHeader) != 0) return Fail(why, "it has no header");
    at_ = std::strlen(kHeader);
    size_t count = 0;
    if (!Word("entries ") || !Count(count, 1000) || !Char('\n'))
      return Fail(why, "the number of entries is missing");
    std::vector<SaveJournal::Entry> entries;
    for (size_t i = 0; i < count; ++i) {
      SaveJournal::Entry e;
      size_t values = 0;
      if (!Word("save ") || !Key(e.key) || !Char(' ') || !Count(values, SaveJournal::kMaxValues) ||
          !Char('\n'))
        return Fail(why, "entry " + std::to_string(i + 1) + " has no statement key or count");
      for (size_t v = 0; v < values; ++v) {
        Variant value;
        if (!Value(value) || !Char('\n'))
          return Fail(why, "value " + std::to_string(v + 1) + " of entry " + std::to_string(i + 1) +
                               " is not a value");
        e.values.push_back(std::move(value));
      }
      entries.push_back(std::move(e));
    }
    // A file cut short has no "end" line, and one with anything added after it leaves at_ before
    // the end of the text; both are refused.
    if (!Word("end") || !Char('\n') || at_ != s_.size())
      return Fail(why, "it does not end where it says");
    out = std::move(entries);
    return true;
  }

 private:
  static bool Fail(std::string& why, const std::string& reason) {
    why = reason;
    return false;
  }
  bool Char(char c) {
    if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
    return false;
  }
  bool Word(const char* w) {
    size_t n = std::strlen(w);
    if (s_.compare(at_, n, w) != 0) return false;
    at_ += n;
    return true;
  }
  bool Key(std::string& key) {
    size_t b = at_;
    // The scan stops one character past kMaxKey: a key that is too long is picked up with 33
    // characters, and KeyIsPlain then refuses it by its length.
    while (at_ < s_.size() && s_[at_] != ' ' && s_[at_] != '\n' && at_ - b <= SaveJournal::kMaxKey)
      ++at_;
    key = s_.substr(b, at_ - b);
    return KeyIsPlain(key);
  }
  // from_chars takes no sign or blank for an unsigned number and reports overflow, so "-1" and "
  // 1" fail. at_ moves only on success.
  bool Count(size_t& n, size_t most) {
    const char* b = s_.data() + at_;
    const char* e = s_.data() + s_.size();
    auto [p, ec] = std::from_chars(b, e, n);
    if (ec != std::errc() || p == b || n > most) return false;
    at_ += static_cast<size_t>(p - b);
    return true;
  }
  bool Value(Variant& v) {
    if (at_ >= s_.size()) return false;
    const char kind = s_[at_++];
    const char* b = s_.data() + at_;
    const char* e = s_.data() + s_.size();
    // A number has to fill its line: for "I12x" parsing stops at the x, short of the line break,
    // and the value is refused.
    const char* nl = static_cast<const char*>(std::memchr(b, '\n', static_cast<size_t>(e - b)));
    switch (kind) {
      case 'N':
        v = Variant();
        return true;
      case 'B':
        if (Char('0')) return v = Variant(false), true;
        if (Char('1')) return v = Variant(true), true;
        return false;
      case 'I': {
        int64_t n = 0;
        auto [p, ec] = std::from_chars(b, nl ? nl : e, n);
        if (ec != std::errc() || p != (nl ? nl : e)) return false;
        at_ += static_cast<size_t>(p - b);
        v = Variant(n);
        return true;
      }
      case 'D': {
        double d = 0;
        // Hexadecimal digits carry a double over without rounding. Neither to_chars nor from_chars
        // uses a "0x" prefix in this format: 1.5 stands as "D1.8p+0".
        auto [p, ec] = std::from_chars(b, nl ? nl : e, d, std::chars_format::hex);
        if (ec != std::errc() || p != (nl ? nl : e)) return false;
        at_ += static_cast<size_t>(p - b);
        v = Variant(d);
        return true;
      }
      case 'T': {
        // T<bytes>:<text>: the length first, so any byte may be in the text.
        size_t n = 0;
        // at_ never passes the end, so the subtraction cannot wrap. It is compared with n before
        // substr, which would otherwise quietly return a shorter text.
        if (!Count(n, SaveJournal::kMaxText) || !Char(':') || s_.size() - at_ < n) return false;
        v = Variant(s_.substr(at_, n));
        at_ += n;
        return true;
      }
      default:
        return false;
    }
  }

  const std::string& s_;
  size_t at_ = 0;
};

// The letter in front tells Reader the type: true gives "B1", 42 gives "I42", the text ab gives
// "T2:ab". What is none of the tested kinds is written as text.
std::string ValueText(const Variant& v) {
  if (v.IsNull()) return "N";
  if (v.IsBool()) return v.ToBool() ? "B1" : "B0";
  if (v.IsInteger()) return "I" + std::to_string(v.ToInt64());
  if (v.IsDouble()) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v.ToDouble(), std::chars_format::hex);
    return "D" + std::string(buf, ec == std::errc() ? p : buf);
  }
  std::string t = v.ToText();
  return "T" + std::to_string(t.size()) + ":" + t;
}

}  // namespace

SaveJournal::SaveJournal(const std::string& dbFile) : file_(dbFile + ".pending") {}

// Each count stands before the things it counts, which is how Reader knows when to stop. Keys are
// not checked here; Write does that first. An empty list still gives a whole journal, with
// "entries 0".
std::string SaveJournal::Format(const std::vector<Entry>& entries) {
  std::string text = kHeader;
  text += "entries " + std::to_string(entries.size()) + "\n";
  for (const Entry& e : entries) {
    text += "save " + e.key + " " + std::to_string(e.values.size()) + "\n";
    for (const Variant& v : e.values) text += ValueText(v) + "\n";
  }
  return text + "end\n";
}

bool SaveJournal::Write(const std::vector<Entry>& entries, std::string& why) const {
  // All keys are checked before the disk is touched, so a refused key leaves the old journal in
  // place.
  for (const Entry& e : entries)
    if (!KeyIsPlain(e.key)) {
      why = "\"" + e.key + "\" is no statement key";
      return false;
    }
  const std::string text = Format(entries);
  const std::string temp = file_ + ".new";
  unlink(temp.c_str());  // a leftover of a crash; a link there is removed, not followed
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = temp + ": " + std::strerror(errno);
    return false;
  }
  // The content is flushed before the rename; otherwise a power loss could leave the final name on
  // a file whose bytes never reached the disk.
  bool ok = WriteAll(fd, text) && fsync(fd) == 0;
  // Taken at once, because close and unlink below may overwrite errno. It counts only when ok is
  // false.
  int err = errno;
  if (close(fd) != 0 && ok) ok = false, err = errno;
  if (ok && rename(temp.c_str(), file_.c_str()) != 0) ok = false, err = errno;
  if (!ok) {
    unlink(temp.c_str());
    why = file_ + ": " + std::strerror(err);
    return false;
  }
  // The new name is on disk too.
  if (int dir = open(FolderOf(file_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    // The journal has already been replaced here, so the outcome of this flush does not change the
    // answer.
    fsync(dir);
    close(dir);
  }
  return true;
}

// lstat looks at the name itself, so a link is not mistaken for the file it points to.
void SaveJournal::Clear() const {
  struct stat st {};
  // Only our own kind of file: anything else is left for the start to set aside.
  if (lstat(file_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(file_.c_str());
}

SaveJournal::Found SaveJournal::Read(std::vector<Entry>& entries, std::string& why) const {
  // O_NOFOLLOW makes a link fail with ELOOP. O_NONBLOCK keeps the open from waiting for a writer
  // when the name is a pipe, which the S_ISREG test then refuses.
  int fd = open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Found::Nothing;
    why = errno == ELOOP ? "it is a link" : std::strerror(errno);
    return Found::Malformed;
  }
  struct stat st {};
  std::string text;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "it is no plain file";
  } else if (static_cast<size_t>(st.st_size) > kMaxBytes) {
    why = "it is larger than a journal can be";
  } else {
    char buf[4096];
    ssize_t n;
    // The size is watched again while reading, since the file may grow after fstat. The loop can
    // overshoot by at most one buffer, and the test after close refuses the result.
    while ((n = read(fd, buf, sizeof buf)) > 0 && text.size() <= kMaxBytes)
      text.append(buf, static_cast<size_t>(n));
    if (n < 0) why = std::strerror(errno);
  }
  close(fd);
  if (why.empty() && text.size() > kMaxBytes) why = "it is larger than a journal can be";
  // From fstat down to here `why` doubles as the failure flag, so it has to come in empty.
  if (!why.empty()) return Found::Malformed;
  Reader reader(text);
  if (!reader.Read(entries, why)) return Found::Malformed;
  return Found::Entries;
}

std::string SaveJournal::SetAside(const std::string& now, std::string& why) const {
  std::string aside;
  // A result other than 0 is an error number for strerror; the name in `aside` then goes only into
  // the message, and the caller gets an empty string.
  if (const int err = KeepAside(file_, "bad", now, false, aside); err != 0) {
    why = aside + ": " + std::strerror(err);
    return {};
  }
  return aside;
}

}  // namespace store
