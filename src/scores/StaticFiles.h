// The pages' static files held in memory: compressed once at start (gzip, brotli), each under a
// name that carries its content's hash, with a strong ETag.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace scores {

class StaticFiles {
 public:
  struct File {
    std::string type;
    std::string plain, gzip, brotli;  // a compressed form is empty when it would not be smaller
    std::string tag;                  // the hash: the ETag's core and the name's part
    bool immutable = false;           // under its hashed name
  };
  // The form sent for an Accept-Encoding header: the body, its Content-Encoding ("" for none) and
  // its ETag.
  struct Choice {
    std::string_view body;
    std::string_view encoding;
    std::string etag;
  };

  // Adds `content` under `path` ("/static/board.js") and under its hashed name
  // ("/static/board.<hash>.js"); returns the hashed name.
  std::string Add(const std::string& path, std::string content, std::string type);
  const File* Find(std::string_view path) const;

  static Choice Pick(const File& file, std::string_view acceptEncoding);
  // Whether an If-None-Match header names the ETag (or is "*").
  static bool Matches(std::string_view ifNoneMatch, std::string_view etag);

 private:
  std::map<std::string, File, std::less<>> files_;
};

}  // namespace scores
