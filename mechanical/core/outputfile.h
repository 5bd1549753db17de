#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace mech {

/// A text file being written. Any failure raises MC_GenericError with the file's name.
class OutputFile {
 public:
  explicit OutputFile(std::string path);

  OutputFile& operator<<(std::string_view text);
  /// Only this tells that all was written; the destructor closes without a word.
  void close();

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  void check(bool succeeded) const;

  std::string fPath;
  std::unique_ptr<std::FILE, Closer> fFile;
};

}  // namespace mech
