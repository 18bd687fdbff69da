// Hashing and compressing the static files once, and choosing the form a client can take.
#include "scores/StaticFiles.h"

#include <brotli/encode.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace scores {

namespace {

// Prepares each static file once and serves the forms from memory. Add hashes the content, tries
// both compressors and stores the file twice in files_: under its own path and, marked immutable,
// under a name holding the hash. Find looks a path up; Pick then weighs Accept-Encoding through
// Takes and returns brotli, gzip or plain with an ETag of its own, which Matches compares with
// If-None-Match. The body in a Choice is a view into the File, so that entry must outlive it.
std::string Gzip(const std::string& in) {
  z_stream z{};
  // 15 + 16 asks zlib for the largest window and a gzip header and trailer instead of its own.
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("zlib cannot start");
  std::string out(deflateBound(&z, in.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // deflateBound left room for the worst case, so a single Z_FINISH call can end the stream. The
  // result is judged only after deflateEnd, so a failure does not leak zlib's state.
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("zlib cannot compress");
  return out;
}

std::string Brotli(const std::string& in) {
  // `size` goes in as the buffer's capacity and comes back as the bytes written. A failure gives
  // an empty string, which Pick treats as no brotli form.
  size_t size = BrotliEncoderMaxCompressedSize(in.size());
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, in.size(),
                             reinterpret_cast<const uint8_t*>(in.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    return {};
  out.resize(size);
  return out;
}

std::string HashTag(const std::string& content) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), digest);
  static const char* const kHex = "0123456789abcdef";
  std::string tag;
  // Eight bytes of the digest make 16 hex digits, the high half of each byte first.
  for (int i = 0; i < 8; ++i) {
    tag += kHex[digest[i] >> 4];
    tag += kHex[digest[i] & 15];
  }
  return tag;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Whether Accept-Encoding takes `coding` (named with a q above 0, or through "*").
bool Takes(std::string_view header, std::string_view coding) {
  bool star = false;
  while (!header.empty()) {
    size_t comma = header.find(',');
    std::string item = Lower(header.substr(0, comma));
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    size_t semi = item.find(';');
    std::string name = item.substr(0, semi);
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    bool zero = false;
    if (semi != std::string::npos) {
      std::string q = item.substr(semi + 1);
      q.erase(std::remove_if(q.begin(), q.end(), [](char c) { return c == ' ' || c == '\t'; }),
              q.end());
      // "q=0" and "q=0.000" count as zero; in "q=0.5" the search finds the 5, so the coding is
      // accepted.
      zero = q.rfind("q=0", 0) == 0 && q.find_first_not_of("0.", 2) == std::string::npos;
    }
    // The coding's own entry decides, wherever it stands; "*" counts only when no entry names it.
    // With "*, br;q=0" br is refused and gzip taken.
    if (name == coding) return !zero;
    if (name == "*") star = !zero;
  }
  return star;
}

}  // namespace

std::string StaticFiles::Add(const std::string& path, std::string content, std::string type) {
  File file;
  file.type = std::move(type);
  file.tag = HashTag(content);
  file.gzip = Gzip(content);
  if (file.gzip.size() >= content.size()) file.gzip.clear();
  file.brotli = Brotli(content);
  if (file.brotli.size() >= content.size()) file.brotli.clear();
  file.plain = std::move(content);
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  std::string stem = path.substr(0, dot);
  // "chart.min.js" becomes "chart.<hash>.js": the name's first part and its last.
  size_t firstDot = path.find('.', slash);
  if (firstDot != std::string::npos) stem = path.substr(0, firstDot);
  std::string hashed = stem + "." + file.tag + (dot == std::string::npos ? "" : path.substr(dot));
  files_[path] = file;
  // The entry under the plain path was copied before this, so it stays mutable: its content may
  // change while its name does not.
  file.immutable = true;
  files_[hashed] = std::move(file);
  return hashed;
}

const StaticFiles::File* StaticFiles::Find(std::string_view path) const {
  auto found = files_.find(path);
  return found == files_.end() ? nullptr : &found->second;
}

StaticFiles::Choice StaticFiles::Pick(const File& file, std::string_view acceptEncoding) {
  // Brotli wins whenever the client takes both; q values above 0 are not ranked.
  if (!file.brotli.empty() && Takes(acceptEncoding, "br"))
    return {file.brotli, "br", "\"" + file.tag + "-br\""};
  if (!file.gzip.empty() && Takes(acceptEncoding, "gzip"))
    return {file.gzip, "gzip", "\"" + file.tag + "-gz\""};
  return {file.plain, "", "\"" + file.tag + "\""};
}

bool StaticFiles::Matches(std::string_view ifNoneMatch, std::string_view etag) {
  while (!ifNoneMatch.empty()) {
    size_t comma = ifNoneMatch.find(',');
    std::string_view item = ifNoneMatch.substr(0, comma);
    ifNoneMatch =
        comma == std::string_view::npos ? std::string_view() : ifNoneMatch.substr(comma + 1);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item.rfind("W/", 0) == 0) item.remove_prefix(2);  // the weak comparison of RFC 9110
    if (item == "*" || item == etag) return true;
  }
  return false;
}

}  // namespace scores
